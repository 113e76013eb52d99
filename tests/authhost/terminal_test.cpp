// terminal_test.cpp - secrets typed at a terminal: the prompt, no echo, end of input, and decode
// refusing to read a token from a terminal.
#include <gtest/gtest.h>

#include "authhost_support.h"

namespace {

using authhost_test::describe;
using authhost_test::readFile;
using authhost_test::scratchPath;

// Each test starts a program on a terminal through runOnTerminal and hands it a script of pairs:
// the output to wait for, then the keys to type in answer. What the terminal showed comes back in
// result.out, where a prompt must appear and kTyped must not. Where a token is written, its file
// is compared with tokenBytes built from the same kTyped, so a hidden secret must also have
// arrived intact.
const char kTyped[] = "Typed-Secret-4711";

TEST(Terminal, PromptsForThePasswordWithoutEcho) {
    std::string out = scratchPath("token.bin");
    authhost_test::Result result = process_runner::runOnTerminal(authhost_test::authhostPath(),
                                                                 {"--user", "alice", "--out", out},
                                                                 "Password for alice: ", kTyped);
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_NE(result.out.find("Password for alice: "), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find(kTyped), std::string::npos) << "echoed:\n" << result.out;
    EXPECT_NE(result.out.find("from the prompt"), std::string::npos) << result.out;
    EXPECT_EQ(readFile(out), authhost_test::tokenBytes(0, kTyped, "alice"))
        << "what was typed is the password";
}

TEST(Terminal, PromptsForAnAccessTokenOnStandardInput) {
    std::string out = scratchPath("token.bin");
    authhost_test::Result result = process_runner::runOnTerminal(
        authhost_test::authhostPath(), {"--access-token-file", "-", "--out", out},
        "Access token: ", kTyped);
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(result.out.find(kTyped), std::string::npos) << "echoed:\n" << result.out;
    EXPECT_EQ(readFile(out), authhost_test::tokenBytes(2, kTyped, std::string(1, '\0')));
}

TEST(Terminal, EndOfInputAtThePromptIsAnInputError) {
    authhost_test::Result result = process_runner::runOnTerminal(
        authhost_test::authhostPath(), {"--user", "alice"}, "Password for alice: ", "\x04");
    EXPECT_EQ(result.exitCode, 4) << describe(result);
    EXPECT_NE(result.out.find("authhost: cannot read the password: no input"), std::string::npos)
        << result.out;
}

TEST(Terminal, DecodeWillNotReadATokenFromATerminal) {
    authhost_test::Result result = process_runner::runOnTerminal(
        authhost_test::authhostPath(), {"decode", "-"}, "never shown", "");
    EXPECT_EQ(result.exitCode, 2) << describe(result);
    EXPECT_NE(result.out.find("pipe the token in or name its file"), std::string::npos)
        << result.out;
}

}  // namespace
