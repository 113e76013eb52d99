// SPDX-License-Identifier: Apache-2.0
// terminal_test.cpp - secrets typed at a terminal: the prompt, no echo, end of input, a stop
// and continue, an interrupt, and decode refusing to read a token from a terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include "authhost_support.h"

namespace {

using qelvux::authhost::test::describe;
using qelvux::authhost::test::readFile;
using qelvux::authhost::test::scratchPath;

const char kTyped[] = "Typed-Secret-4711";

TEST(Terminal, PromptsForThePasswordWithoutEcho) {
    std::string out = scratchPath("token.bin");
    qelvux::authhost::test::Result result = qelvux::test::process_runner::runOnTerminal(
        qelvux::authhost::test::authhostPath(), {"--user", "alice", "--out", out},
        {{"Password for alice: ", std::string(kTyped) + "\r"}});
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_NE(result.out.find("Password for alice: "), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find(kTyped), std::string::npos) << "echoed:\n" << result.out;
    EXPECT_NE(result.out.find("from the prompt"), std::string::npos) << result.out;
    EXPECT_EQ(readFile(out), qelvux::authhost::test::tokenBytes(0, kTyped, "alice"))
        << "what was typed is the password";
}

TEST(Terminal, PromptsForAnAccessTokenOnStandardInput) {
    std::string out = scratchPath("token.bin");
    qelvux::authhost::test::Result result = qelvux::test::process_runner::runOnTerminal(
        qelvux::authhost::test::authhostPath(), {"--access-token-file", "-", "--out", out},
        {{"Access token: ", std::string(kTyped) + "\r"}});
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(result.out.find(kTyped), std::string::npos) << "echoed:\n" << result.out;
    EXPECT_EQ(readFile(out), qelvux::authhost::test::tokenBytes(2, kTyped, std::string(1, '\0')));
}

TEST(Terminal, EndOfInputAtThePromptIsAnInputError) {
    qelvux::authhost::test::Result result = qelvux::test::process_runner::runOnTerminal(
        qelvux::authhost::test::authhostPath(), {"--user", "alice"},
        {{"Password for alice: ", "\x04"}});
    EXPECT_EQ(result.exitCode, 4) << describe(result);
    EXPECT_NE(result.out.find("authhost: cannot read the password: no input"), std::string::npos)
        << result.out;
}

// The way a user meets it: an interactive shell, Ctrl-Z at the prompt, then fg. The shell turns
// echo back on for itself meanwhile.
TEST(Terminal, AStoppedAndContinuedPromptHidesTheInputAndShowsItselfAgain) {
    if (access("/bin/bash", X_OK) != 0) {
        GTEST_SKIP() << "no /bin/bash for job control";
    }
    std::string out = scratchPath("token.bin");
    const std::string shellPrompt = "READY> ";
    qelvux::authhost::test::Result result = qelvux::test::process_runner::runOnTerminal(
        "/usr/bin/env", {"PS1=" + shellPrompt, "/bin/bash", "--norc", "--noprofile", "-i"},
        {{shellPrompt,
          qelvux::authhost::test::authhostPath() + " --user alice --out " + out + "\r"},
         {"Password for alice: ", "\x1a"},
         {shellPrompt, "fg\r"},
         {"Password for alice: ", std::string(kTyped) + "\r"},
         {shellPrompt, "exit\r"}});
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_NE(result.out.find("Stopped"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find(kTyped), std::string::npos) << "echoed:\n" << result.out;
    EXPECT_EQ(readFile(out), qelvux::authhost::test::tokenBytes(0, kTyped, "alice")) << result.out;
}

TEST(Terminal, AnInterruptedPromptEndsItsLine) {
    // Started through /bin/sh, which the valgrind run does not trace: a process that a signal
    // ends frees nothing, and that is no leak.
    qelvux::authhost::test::Result result = qelvux::test::process_runner::runOnTerminal(
        "/bin/sh", {"-c", "exec \"$0\" --user alice", qelvux::authhost::test::authhostPath()},
        {{"Password for alice: ", "\x03"}});
    EXPECT_EQ(result.failure, "killed by signal 2") << describe(result);
    EXPECT_EQ(result.out.substr(result.out.rfind("Password for alice: ")),
              "Password for alice: \r\n")
        << "the shell's prompt starts on a line of its own\n"
        << describe(result);
}

TEST(Terminal, ThePromptIsOnTheTerminalEvenWithStandardErrorRedirected) {
    std::string out = scratchPath("token.bin");
    qelvux::authhost::test::Result result = qelvux::test::process_runner::runOnTerminal(
        "/bin/sh",
        {"-c", "exec \"$0\" --user alice --out \"$1\" 2>/dev/null",
         qelvux::authhost::test::authhostPath(), out},
        {{"Password for alice: ", std::string(kTyped) + "\r"}});
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(readFile(out), qelvux::authhost::test::tokenBytes(0, kTyped, "alice"));
}

TEST(Terminal, ThePromptEscapesTheUserName) {
    std::string out = scratchPath("token.bin");
    const std::string user = "a\x1b[2Jb";
    qelvux::authhost::test::Result result = qelvux::test::process_runner::runOnTerminal(
        qelvux::authhost::test::authhostPath(), {"--user", user, "--out", out},
        {{"Password for \"a\\x1b[2Jb\": ", std::string(kTyped) + "\r"}});
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(result.out.find("\x1b[2J"), std::string::npos) << "the escape reached the terminal";
    EXPECT_EQ(readFile(out), qelvux::authhost::test::tokenBytes(0, kTyped, user))
        << "the name itself is sent";
}

TEST(Terminal, DecodeWillNotReadATokenFromATerminal) {
    qelvux::authhost::test::Result result = qelvux::test::process_runner::runOnTerminal(
        qelvux::authhost::test::authhostPath(), {"decode", "-"}, {});
    EXPECT_EQ(result.exitCode, 2) << describe(result);
    EXPECT_NE(result.out.find("pipe the token in or name its file"), std::string::npos)
        << result.out;
}

}  // namespace
