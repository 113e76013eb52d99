// SPDX-License-Identifier: Apache-2.0
// hex.cpp - hex digits two to a byte.
#include "hex.h"

namespace qelvux::test {
namespace {

// Turns byte strings into lower-case hex and back. Decoding looks up one digit at a time, and a -1
// for any character outside 0-9 and a-f, upper-case A-F included, makes the whole string fail.
int digitValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    return -1;
}

}  // namespace

std::string toHex(const std::string &bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (char c : bytes) {
        // A char may be signed; without the cast, a byte such as 0xE9 could give a negative index
        // into kDigits.
        auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

bool fromHex(const std::string &hex, std::string *bytes) {
    if (hex.size() % 2 != 0) {
        return false;
    }
    std::string decoded;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = digitValue(hex[i]);
        int low = digitValue(hex[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        decoded += static_cast<char>(high * 16 + low);
    }
    *bytes = decoded;
    return true;
}

std::string fromHex(const std::string &hex) {
    std::string bytes;
    // An empty result stands for a bad string and for an empty one alike.
    return fromHex(hex, &bytes) ? bytes : std::string();
}

}  // namespace qelvux::test
