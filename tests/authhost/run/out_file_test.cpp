// SPDX-License-Identifier: Apache-2.0
// out_file_test.cpp - where the token goes: a new private file renamed over the target, never
// through a symbolic link, the folder checked before any secret is read; "-" is standard output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "authhost_support.h"

namespace {

using qelvux::authhost::test::describe;
using qelvux::authhost::test::readFile;
using qelvux::authhost::test::runAuthhost;
using qelvux::authhost::test::scratchPath;
using qelvux::authhost::test::tokenBytes;

const std::string kDemoToken = tokenBytes(0, "not-a-real-password", "demo-user");

TEST(OutFile, ANewPrivateFileTakesThePlaceOfTheOldOne) {
    std::string out = scratchPath("token.bin");
    qelvux::authhost::test::writeFile(out, "old bytes");
    ASSERT_EQ(chmod(out.c_str(), 0644), 0);
    // Someone else's file, when the suite runs as root.
    bool otherOwner = geteuid() == 0 && chown(out.c_str(), 65534, 65534) == 0;
    struct stat before;
    ASSERT_EQ(stat(out.c_str(), &before), 0);
    std::ifstream reader(out, std::ios::binary);  // opened before the token is written

    qelvux::authhost::test::Result result = runAuthhost({"--out", out});
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(readFile(out), kDemoToken);
    struct stat after;
    ASSERT_EQ(stat(out.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file, not the old one truncated";
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    EXPECT_EQ(after.st_uid, geteuid()) << (otherOwner ? "the old file's owner keeps nothing" : "");
    std::string seen((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seen, "old bytes") << "a reader of the old file never sees the token";
}

TEST(OutFile, ASymbolicLinkIsNotFollowedAndNothingIsRead) {
    std::string victim = scratchPath("victim");
    std::string link = scratchPath("link.bin");
    qelvux::authhost::test::writeFile(victim, "keep me");
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    qelvux::authhost::test::Result result =
        runAuthhost({"--user", "alice", "--out", link}, "secret-pw\n");
    EXPECT_EQ(result.exitCode, 4) << describe(result);
    EXPECT_EQ(result.err, "authhost: cannot write the token to --out: " + link +
                              ": a symbolic link; authhost does not write through one\n")
        << describe(result);
    EXPECT_EQ(readFile(victim), "keep me");
    EXPECT_EQ(result.out.find("GenerateInitialCredential"), std::string::npos)
        << "checked before the exchange\n"
        << describe(result);
}

TEST(OutFile, AFolderThatCannotTakeTheTokenIsRefusedBeforeThePasswordIsRead) {
    std::string missing = scratchPath("missing");
    qelvux::authhost::test::Result result =
        runAuthhost({"--user", "alice", "--out", missing + "/token.bin"}, "secret-pw\n");
    EXPECT_EQ(result.exitCode, 4) << describe(result);
    EXPECT_NE(result.out.find("credential  user ID and password: user \"alice\", password from "
                              "standard input: not read"),
              std::string::npos)
        << describe(result);
    EXPECT_EQ(result.out.find("GenerateInitialCredential"), std::string::npos) << describe(result);
}

TEST(OutFile, DashWritesTheRawTokenToStandardOutputAndTheReportToStandardError) {
    std::string folder = scratchPath("cwd");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    qelvux::authhost::test::Result result = qelvux::test::process_runner::run(
        "/bin/sh",
        {"-c", "cd \"$1\" && exec \"$0\" --api-key-file - --out -",
         qelvux::authhost::test::authhostPath(), folder},
        "k-1\n");
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(result.out, tokenBytes(1, "k-1", std::string(1, '\0'))) << describe(result);
    EXPECT_NE(result.err.find("out         standard output: the raw token, 23 bytes\n"),
              std::string::npos)
        << describe(result);
    EXPECT_NE(result.err.find("\nresult      the context is established"), std::string::npos);
    EXPECT_FALSE(qelvux::authhost::test::fileExists(folder + "/-")) << "no file named -";
    static_cast<void>(remove((folder + "/-").c_str()));
    EXPECT_EQ(rmdir(folder.c_str()), 0) << "nothing else was written there either";
}

TEST(OutFile, DashIsRefusedWhenStandardOutputIsATerminal) {
    std::string key = scratchPath("key");
    qelvux::authhost::test::writeFile(key, "k-1");
    qelvux::authhost::test::Result result = qelvux::test::process_runner::runOnTerminal(
        qelvux::authhost::test::authhostPath(), {"--api-key-file", key, "--out", "-"}, {});
    EXPECT_EQ(result.exitCode, 2) << describe(result);
    EXPECT_NE(result.out.find("authhost: --out - writes the raw token, secret included, to "
                              "standard output, which is a terminal here"),
              std::string::npos)
        << describe(result);
    EXPECT_EQ(result.out.find("k-1"), std::string::npos);
}

}  // namespace
