// SPDX-License-Identifier: Apache-2.0
// library_request.h - the connection to make, as the parent hands it to a library process that
// is a new program (Windows) rather than a fork: the request and the secret in one block.
#ifndef AUTHHOST_LIBRARY_REQUEST_H
#define AUTHHOST_LIBRARY_REQUEST_H

#include "child/connection_run.h"
#include "secret/secret_bytes.h"

namespace qelvux::authhost {

void encodeRequest(const ConnectionRequest &request, const SecretBytes &secret, SecretBytes *out);

// False when the bytes are not one whole request.
bool decodeRequest(const unsigned char *bytes, size_t size, ConnectionRequest *request,
                   SecretBytes *secret);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_LIBRARY_REQUEST_H
