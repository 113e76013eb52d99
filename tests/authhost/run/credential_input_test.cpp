// SPDX-License-Identifier: Apache-2.0
// credential_input_test.cpp - reading a token file in process: a file over the cap keeps nothing
// of what was read, and no stream, descriptor or block outlives the read.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "run/credential_input.h"

#ifdef __linux__
#include <dirent.h>
#include <malloc.h>
#endif
#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace {

std::string writeTemporary(const std::string &bytes) {
    // Named for the process and the test: CTest runs each test in a process of its own, and
    // whole shuffled runs of this binary, side by side.
    static int made = 0;
    std::string path = testing::TempDir() + "authhost-core-" + std::to_string(getpid()) + "-" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                       std::to_string(++made);
    FILE *file = fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file != nullptr) {
        EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        EXPECT_EQ(fclose(file), 0);
    }
    return path;
}

#ifdef __linux__
int openDescriptors() {
    int count = 0;
    DIR *dir = opendir("/proc/self/fd");
    while (dir != nullptr && readdir(dir) != nullptr) {
        ++count;
    }
    if (dir != nullptr) {
        closedir(dir);
    }
    return count;
}

size_t heapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
#endif

TEST(CredentialInput, AFileOverTheCapKeepsNothing) {
    std::string path = writeTemporary(std::string(qelvux::authhost::kMaxInputBytes + 1, 'x'));
    qelvux::authhost::SecretBytes token;
    std::string error;
    EXPECT_FALSE(qelvux::authhost::readTokenFile(path, &token, &error));
    EXPECT_TRUE(token.empty()) << token.size() << " bytes kept";
    EXPECT_NE(error.find("longer than 1 MiB"), std::string::npos) << error;
    static_cast<void>(remove(path.c_str()));
}

TEST(CredentialInput, NothingOutlivesARead) {
    std::string path = writeTemporary(std::string(4096 * 3 + 5, 'k'));
    std::string big = writeTemporary(std::string(qelvux::authhost::kMaxInputBytes + 1, 'x'));
#ifdef __linux__
    int descriptors = openDescriptors();
    size_t heap = heapInUse();
#endif
    for (const std::string &file : {path, big, testing::TempDir()}) {
        qelvux::authhost::SecretBytes token;
        std::string error;
        bool ok = qelvux::authhost::readTokenFile(file, &token, &error);
        EXPECT_EQ(ok, file == path) << error;
    }
#ifdef __linux__
    EXPECT_EQ(openDescriptors(), descriptors) << "a file left open";
    // A megabyte read and given back: what stays in use is far less than what was read.
    EXPECT_LT(heapInUse(), heap + size_t{64} * 1024) << "a block not given back";
#endif
    static_cast<void>(remove(path.c_str()));
    static_cast<void>(remove(big.c_str()));
}

TEST(CredentialInput, EachPromptProblemHasItsOwnWords) {
    using qelvux::authhost::PromptProblem;
    struct Row {
        PromptProblem problem;
        const char *system;
        const char *device;
        const char *says;
    } const rows[] = {
        {PromptProblem::kReadFailed, "Input/output error", "terminal",
         "cannot read from the terminal: Input/output error"},
        {PromptProblem::kReadFailed, "", "console", "cannot read from the console"},
        {PromptProblem::kNoConsole, "", "console", "cannot open the console"},
        {PromptProblem::kEchoStaysOn, "Inappropriate ioctl for device", "terminal",
         "cannot turn off echo on the terminal: Inappropriate ioctl for device"},
        {PromptProblem::kEchoStaysOn, "", "console", "cannot turn off echo on the console"},
        {PromptProblem::kNoInput, "", "terminal", "no input: the prompt got end of input"},
        {PromptProblem::kNotUnicode, "", "console", "the typed text is not valid Unicode"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(qelvux::authhost::describePromptFailure({row.problem, row.system}, row.device),
                  row.says);
    }
}

}  // namespace
