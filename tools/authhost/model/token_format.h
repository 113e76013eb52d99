// SPDX-License-Identifier: Apache-2.0
// token_format.h - the authentication token's layout, decoded on the host side from its
// documented format: four big-endian 32-bit words (version 1, credential kind, secret length S,
// user-ID length U), the S secret bytes, the U user-ID bytes, three zero bytes.
#ifndef AUTHHOST_TOKEN_FORMAT_H
#define AUTHHOST_TOKEN_FORMAT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace qelvux::authhost {

constexpr size_t kTokenHeaderSize = 16;
constexpr size_t kTokenClosingSize = 3;
constexpr size_t kTokenOverhead = kTokenHeaderSize + kTokenClosingSize;  // 19
constexpr uint32_t kTokenVersion = 1;

// Half-open byte range [begin, end).
struct ByteRange {
    size_t begin = 0;
    size_t end = 0;
};

struct TokenLayout {
    size_t size = 0;
    bool hasHeader = false;  // at least 16 bytes: the four words below were read
    uint32_t version = 0;
    uint32_t kind = 0;
    uint32_t secretLength = 0;
    uint32_t useridLength = 0;
    bool wellFormed = false;
    std::string problem;  // the first rule the bytes break, for people; empty when well-formed
    // Meaningful when well-formed.
    ByteRange secret;
    ByteRange userid;
    ByteRange closing;
};

TokenLayout decodeToken(const unsigned char *bytes, size_t size);

// The bytes to hide unless the secret is asked for: the secret part of a well-formed token,
// everything after the header of a malformed one (its lengths cannot be trusted).
ByteRange secretBytesToMask(const TokenLayout &layout);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_TOKEN_FORMAT_H
