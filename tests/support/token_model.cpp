// SPDX-License-Identifier: Apache-2.0
// token_model.cpp - the token built byte by byte, the way a server would read it.
#include "token_model.h"

#include "host_interface.h"

namespace qelvux::test {
namespace {

// Builds the token a test expects and reports where an actual one departs from it. The layout is
// four big-endian 32-bit words (1, the kind, the secret's size, the user ID's size), then the
// secret, the user ID and three zero bytes. Both credential-specific helpers end in modelAuthToken
// and differ in how they prepare the two values.
void appendBigEndian(std::string *out, uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out->push_back(static_cast<char>((word >> shift) & 0xFFu));
    }
}

}  // namespace

std::string storedValue(const std::string &passed) {
    return passed.empty() ? std::string(1, '\0') : passed;
}

std::string modelAuthToken(int32_t kind, const std::string &storedUserid,
                           const std::string &storedSecret) {
    std::string token;
    appendBigEndian(&token, 1);
    appendBigEndian(&token, static_cast<uint32_t>(kind));
    appendBigEndian(&token, static_cast<uint32_t>(storedSecret.size()));
    appendBigEndian(&token, static_cast<uint32_t>(storedUserid.size()));
    token += storedSecret;
    token += storedUserid;
    token.append(3, '\0');
    // For user ID "ab" and secret "xyz" this is 16 + 3 + 2 + 3 = 24 bytes.
    return token;
}

std::string modelUserPasswordToken(const std::string &userid, const std::string &password) {
    return modelAuthToken(CRED_KIND_USERID_PASSWORD, storedValue(userid), storedValue(password));
}

std::string modelTokenKindToken(int32_t kind, const std::string &secret) {
    // The secret goes in as given: an empty one stays empty here, while an empty password becomes
    // one zero byte.
    return modelAuthToken(kind, std::string(1, '\0'), secret);
}

::testing::AssertionResult sameBytes(const std::string &actual, const std::string &expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    size_t offset = 0;
    // Stops at the end of the shorter string too: "ab" against "abc" gives offset 2 and reads "end
    // instead of 99".
    while (offset < actual.size() && offset < expected.size() &&
           actual[offset] == expected[offset]) {
        ++offset;
    }
    auto byteAt = [](const std::string &bytes, size_t at) {
        return at < bytes.size() ? std::to_string(static_cast<unsigned char>(bytes[at]))
                                 : std::string("end");
    };
    return ::testing::AssertionFailure()
           << actual.size() << " bytes where " << expected.size() << " were expected; first "
           << "difference at offset " << offset << ": " << byteAt(actual, offset) << " instead of "
           << byteAt(expected, offset);
}

}  // namespace qelvux::test
