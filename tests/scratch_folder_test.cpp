// SPDX-License-Identifier: Apache-2.0
// scratch_folder_test.cpp - what keeps a broken or killed test from filling the disk.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "scratch_folder.h"

namespace {

// Inherited by every authhost process a test starts, so a runaway writer among them is stopped.
TEST(ScratchFolder, FilesOfTheTestProcessAreBounded) {
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    EXPECT_NE(limit.rlim_cur, RLIM_INFINITY);
    EXPECT_LE(limit.rlim_cur, qelvux::test::kMaxScratchFileBytes);
}

// The process ID in the name is what lets the next run tell a dead process's folder.
TEST(ScratchFolder, IsNamedForItsProcessAndPrivate) {
    const std::string &folder = qelvux::test::scratchFolder();
    std::string name = folder.substr(folder.find_last_of('/') + 1);
    EXPECT_EQ(name.rfind("qelvux_tests_" + std::to_string(getpid()) + "_", 0), 0u) << name;
    struct stat info;
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u);
}

}  // namespace
