// SPDX-License-Identifier: Apache-2.0
// input_failure_test.cpp - input that never ends stops at the cap, a read error gives its
// reason, and the prompt's line handling: a carriage return, an empty line, Ctrl-D without
// Enter, a terminal that hangs up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "authhost_support.h"

namespace {

using qelvux::authhost::test::describe;
using qelvux::authhost::test::readFile;
using qelvux::authhost::test::Result;
using qelvux::authhost::test::runAuthhost;
using qelvux::authhost::test::scratchPath;
using qelvux::authhost::test::tokenBytes;

const std::string kCap =
    ": longer than 1 MiB (1048576 bytes); no credential or token is that long\n";

TEST(EndlessInput, StopsAtTheCap) {
    struct Row {
        const char *what;
        std::string script;
        std::string message;
    } const rows[] = {
        {"an API key from /dev/zero", "exec \"$0\" --api-key-file /dev/zero",
         "authhost: cannot read the API key: /dev/zero" + kCap},
        {"a password from yes", "yes | exec \"$0\" --user alice",
         "authhost: cannot read the password: standard input" + kCap},
        {"a password file from /dev/zero", "exec \"$0\" --user alice --password-file /dev/zero",
         "authhost: cannot read the password: /dev/zero" + kCap},
        {"a token piped to decode", "yes | exec \"$0\" decode -",
         "authhost: cannot read the token: standard input" + kCap},
    };
    for (const Row &row : rows) {
        auto start = std::chrono::steady_clock::now();
        Result result = qelvux::test::process_runner::run(
            "/bin/sh", {"-c", row.script, qelvux::authhost::test::authhostPath()}, "");
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(result.exitCode, 4) << row.what << "\n" << describe(result);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << row.what << "\n"
                                                                   << describe(result);
        // Well inside the runner's own guard: reading stopped, it did not run out the clock.
        EXPECT_LT(took, std::chrono::seconds(30)) << row.what;
    }
}

TEST(EndlessInput, AReadErrorGivesItsReason) {
    std::string folder = scratchPath("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    Result result = runAuthhost({"--user", "alice", "--password-file", folder});
    EXPECT_EQ(result.exitCode, 4) << describe(result);
    EXPECT_NE(
        result.err.find("authhost: cannot read the password: " + folder + ": Is a directory\n"),
        std::string::npos)
        << describe(result);
}

TEST(PromptLines, EachLineEndGivesThePasswordWithoutIt) {
    struct Row {
        const char *what;
        std::string before;  // shell commands run first
        std::string keys;
        std::string password;
    } const rows[] = {
        {"Enter", "", "Typed-1\r", "Typed-1"},
        // Without the terminal's CR to LF mapping the line arrives with its carriage return.
        {"CR LF, -icrnl", "stty -icrnl && ", "Typed-2\r\n", "Typed-2"},
        {"Ctrl-D after text, then at the line's start", "", "Typed-3\x04\x04", "Typed-3"},
        {"only the last CR goes", "stty -icrnl && ", "a\rb\r\n", "a\rb"},
    };
    for (const Row &row : rows) {
        std::string out = scratchPath("token.bin");
        Result result = qelvux::test::process_runner::runOnTerminal(
            "/bin/sh",
            {"-c", row.before + "exec \"$0\" --user alice --out \"$1\"",
             qelvux::authhost::test::authhostPath(), out},
            {{"Password for alice: ", row.keys}});
        EXPECT_EQ(result.exitCode, 0) << row.what << "\n" << describe(result);
        EXPECT_EQ(readFile(out), tokenBytes(0, row.password, "alice")) << row.what;
    }
}

TEST(PromptLines, AnEmptyLineIsAnEmptyPassword) {
    Result refused = qelvux::test::process_runner::runOnTerminal(
        qelvux::authhost::test::authhostPath(), {"--user", "alice"},
        {{"Password for alice: ", "\r"}});
    EXPECT_EQ(refused.exitCode, 4) << describe(refused);
    EXPECT_NE(refused.out.find("is empty; give --allow-empty-secret"), std::string::npos)
        << describe(refused);
    std::string out = scratchPath("token.bin");
    Result sent = qelvux::test::process_runner::runOnTerminal(
        qelvux::authhost::test::authhostPath(),
        {"--user", "alice", "--allow-empty-secret", "--out", out},
        {{"Password for alice: ", "\r"}});
    EXPECT_EQ(sent.exitCode, 0) << describe(sent);
    // The plug-in sends an empty secret as one zero byte.
    EXPECT_EQ(readFile(out), tokenBytes(0, std::string(1, '\0'), "alice"));
}

TEST(PromptLines, ATerminalThatHangsUpEndsThePrompt) {
    // As a terminal's window closing: the hang-up signal ends authhost.
    Result ended = qelvux::test::process_runner::runOnTerminal(
        "/bin/sh", {"-c", "exec \"$0\" --user alice", qelvux::authhost::test::authhostPath()},
        {{"Password for alice: ", "Typed", true}});
    EXPECT_EQ(ended.failure, "killed by signal 1") << describe(ended);
    // Under nohup the signal stays ignored and the read fails instead, with its reason.
    std::string err = scratchPath("err.txt");
    Result failed = qelvux::test::process_runner::runOnTerminal(
        "/bin/sh",
        {"-c", "trap '' HUP; exec \"$0\" --user alice 2>\"$1\"",
         qelvux::authhost::test::authhostPath(), err},
        {{"Password for alice: ", "Typed", true}});
    EXPECT_EQ(failed.exitCode, 4) << describe(failed);
    // The terminal's driver reports the hang-up as a read error or, once it has hung up the
    // file, as end of input: either way the prompt ends with its reason.
    std::string reason = readFile(err);
    EXPECT_TRUE(reason.rfind("authhost: cannot read the password: cannot read from the terminal: "
                             "Input/output error\n",
                             0) == 0 ||
                reason.rfind("authhost: cannot read the password: no input: the prompt got end "
                             "of input\n",
                             0) == 0)
        << reason;
}

}  // namespace
