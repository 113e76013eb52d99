// SPDX-License-Identifier: Apache-2.0
// token_format.cpp - checks a token against the format, rule by rule, naming the first broken.
#include "model/token_format.h"

#include <stdio.h>

#include "model/status_names.h"

namespace qelvux::authhost {
namespace {

uint32_t bigEndianWord(const unsigned char *bytes) {
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

std::string hexByte(unsigned char value) {
    char text[5];
    snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

}  // namespace

TokenLayout decodeToken(const unsigned char *bytes, size_t size) {
    TokenLayout layout;
    layout.size = size;
    if (size >= kTokenHeaderSize) {
        layout.hasHeader = true;
        layout.version = bigEndianWord(bytes);
        layout.kind = bigEndianWord(bytes + 4);
        layout.secretLength = bigEndianWord(bytes + 8);
        layout.useridLength = bigEndianWord(bytes + 12);
    }
    if (size < kTokenOverhead) {
        layout.problem = "too short: " + std::to_string(size) +
                         " bytes, but a token has at least 19 (a 16-byte header and 3 closing "
                         "zero bytes)";
        return layout;
    }
    if (layout.version != kTokenVersion) {
        layout.problem = "the header's format version is " + std::to_string(layout.version) +
                         "; the only version is 1";
        return layout;
    }
    if (credentialKindText(layout.kind) == nullptr) {
        layout.problem = "unknown credential kind " + std::to_string(layout.kind) +
                         " in the header (0 user ID and password, 1 API key, 2 access token)";
        return layout;
    }
    // 64-bit sum: two 32-bit lengths cannot overflow it.
    unsigned long long expected =
        static_cast<unsigned long long>(kTokenOverhead) + layout.secretLength + layout.useridLength;
    if (expected != size) {
        std::string secret = std::to_string(layout.secretLength);
        std::string userid = std::to_string(layout.useridLength);
        layout.problem = "the header's lengths (secret " + secret + ", user ID " + userid +
                         ") make a token of 19 + " + secret + " + " + userid + " = " +
                         std::to_string(expected) + " bytes, but it has " + std::to_string(size);
        return layout;
    }
    for (size_t offset = size - kTokenClosingSize; offset < size; ++offset) {
        if (bytes[offset] != 0) {
            layout.problem = "the three closing bytes must be zero, but the byte at offset " +
                             std::to_string(offset) + " is " + hexByte(bytes[offset]);
            return layout;
        }
    }
    layout.wellFormed = true;
    layout.secret = {kTokenHeaderSize, kTokenHeaderSize + layout.secretLength};
    layout.userid = {layout.secret.end, layout.secret.end + layout.useridLength};
    layout.closing = {layout.userid.end, size};
    return layout;
}

ByteRange secretBytesToMask(const TokenLayout &layout) {
    if (layout.wellFormed) {
        return layout.secret;
    }
    return layout.size > kTokenHeaderSize ? ByteRange{kTokenHeaderSize, layout.size} : ByteRange{};
}

}  // namespace qelvux::authhost
