// SPDX-License-Identifier: Apache-2.0
// unicode_arguments_test.cpp - a user ID reaches the plug-in as the UTF-8 it is; windows_smoke.cmake expects
// the very same token bytes from authhost.exe.
#include <gtest/gtest.h>

#include "authhost_support.h"

namespace {

TEST(Utf8, AUserIdGivesTheSameTokenBytesOnEveryPlatform) {
    struct Case {
        const char *user;
        const char *tokenHex;
    };
    for (const Case &c :
         {Case{"j\xc3\xbcrgen", "0000000100000000000000020000000770776ac3bc7267656e000000"},
          Case{"\xe7\x94\xb0\xe4\xb8\xad",
               "000000010000000000000002000000067077e794b0e4b8ad000000"}}) {
        std::string out = qelvux::authhost::test::scratchPath("token.bin");
        qelvux::authhost::test::Result result =
            qelvux::authhost::test::runAuthhost({"--user", c.user, "--out", out}, "pw");
        ASSERT_EQ(result.exitCode, 0) << qelvux::authhost::test::describe(result);
        EXPECT_EQ(qelvux::authhost::test::toHex(qelvux::authhost::test::readFile(out)), c.tokenHex)
            << c.user;
    }
}

}  // namespace
