// SPDX-License-Identifier: Apache-2.0
// token_model.h - an independent model of the authentication token, written from its published
// layout, against which the plug-in's tokens are checked.
#ifndef QELVUX_TESTS_TOKEN_MODEL_H
#define QELVUX_TESTS_TOKEN_MODEL_H

#include <stdint.h>

#include <gtest/gtest.h>

#include <string>

namespace qelvux::test {

// What a credential holds in place of a user ID or password the host passed: the bytes
// themselves, or one zero byte when they were empty.
std::string storedValue(const std::string &passed);

// The token for a credential of this kind whose record holds these user-ID and secret bytes.
std::string modelAuthToken(int32_t kind, const std::string &storedUserid,
                           const std::string &storedSecret);

std::string modelUserPasswordToken(const std::string &userid, const std::string &password);
// Access tokens and API keys carry a one-zero-byte user ID.
std::string modelTokenKindToken(int32_t kind, const std::string &secret);

// Equal bytes, or the first offset where they differ; kinder than printing kilobytes of hex.
::testing::AssertionResult sameBytes(const std::string &actual, const std::string &expected);

}  // namespace qelvux::test

#endif  // QELVUX_TESTS_TOKEN_MODEL_H
