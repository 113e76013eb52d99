// SPDX-License-Identifier: Apache-2.0
// connection_input.cpp - building the host's bytes for a benchmark case.
#include "connection_input.h"

namespace qelvux::bench {
namespace {

// Non-zero, varied bytes: a zero byte would let an empty value and a real one look alike.
std::vector<char> patternBytes(int32_t length, unsigned seed) {
    std::vector<char> bytes(static_cast<size_t>(length));
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>('!' + (i * 7 + seed) % 90);
    }
    return bytes;
}

}  // namespace

ConnectionInput makeInput(const HandshakeCase &shape) {
    return ConnectionInput{shape, patternBytes(shape.useridLen, 3),
                           patternBytes(shape.secretLen, 11), "QELVUXauth"};
}

int32_t tokenKind(CredentialKind kind) {
    switch (kind) {
        case CredentialKind::kUseridPassword:
            return CRED_KIND_USERID_PASSWORD;
        case CredentialKind::kAccessToken:
            return CRED_KIND_ACCESS_TOKEN;
        case CredentialKind::kApiKey:
            return CRED_KIND_API_KEY;
    }
    return -1;
}

int32_t recordUseridLen(const ConnectionInput &input) {
    return input.shape.kind == CredentialKind::kUseridPassword ? input.shape.useridLen : 1;
}

}  // namespace qelvux::bench
