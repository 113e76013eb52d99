// SPDX-License-Identifier: Apache-2.0
// library_request.cpp - wire_fields.h's fields, in a fixed order.
#include "child/library_request.h"

#include <stdint.h>

#include "child/wire_fields.h"

namespace qelvux::authhost {

// Packs a connection request and its secret into one block and unpacks it again. No call passes a
// field name, so both functions must go through the fields in the same order and with matching
// kinds; a field added on one side alone shifts all that follow it.
void encodeRequest(const ConnectionRequest &request, const SecretBytes &secret, SecretBytes *out) {
    putWireBytes(out, request.loadPath.data(), request.loadPath.size());
    putWireBytes(out, request.pluginPath.data(), request.pluginPath.size());
    putWireU32(out, request.kind);
    putWireBytes(out, request.user.data(), request.user.size());
    putWireU32(out, request.hasTarget);
    putWireBytes(out, request.target.data(), request.target.size());
    putWireU32(out, request.mutual);
    putWireBytes(out, secret.data(), secret.size());
}

bool decodeRequest(const unsigned char *bytes, size_t size, ConnectionRequest *request,
                   SecretBytes *secret) {
    WireReader in{bytes, size};
    request->loadPath = in.text();
    request->pluginPath = in.text();
    request->kind = in.u32();
    request->user = in.text();
    request->hasTarget = in.u32() != 0;
    request->target = in.text();
    request->mutual = in.u32() != 0;
    size_t length = 0;
    const unsigned char *start = in.field(&length);
    if (start != nullptr) {
        secret->append(start, length);
    }
    // Bytes left over fail the block just as a bad read does. The outputs are already filled by
    // then, so the result must be checked before they are used.
    return in.ok && in.at == size;
}

}  // namespace qelvux::authhost
