// SPDX-License-Identifier: Apache-2.0
// connection_input.h - what the host hands over for one connection, per benchmark case: the
// credential kind, its bytes, the server's principal name and whether mutual authentication is on.
#ifndef QELVUX_BENCH_CONNECTION_INPUT_H
#define QELVUX_BENCH_CONNECTION_INPUT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "host_interface.h"

namespace qelvux::bench {

enum class CredentialKind { kUseridPassword, kAccessToken, kApiKey };

struct HandshakeCase {
    const char *label;  // "password/8/16": kind, then user ID and secret lengths
    CredentialKind kind;
    int32_t useridLen;  // the user ID given by the host; token kinds have none
    int32_t secretLen;
    bool mutual;
};

// Host-owned bytes, held for the whole run; the plug-in copies them on every connection.
struct ConnectionInput {
    HandshakeCase shape;
    std::vector<char> userid;
    std::vector<char> secret;
    std::string principal;  // "QELVUXauth"
};

ConnectionInput makeInput(const HandshakeCase &shape);

// The credential kind as it travels in the token.
int32_t tokenKind(CredentialKind kind);

// The record's user ID: the host's, or one zero byte for the token kinds.
int32_t recordUseridLen(const ConnectionInput &input);

}  // namespace qelvux::bench

#endif  // QELVUX_BENCH_CONNECTION_INPUT_H
