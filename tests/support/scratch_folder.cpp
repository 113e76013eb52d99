// SPDX-License-Identifier: Apache-2.0
// scratch_folder.cpp - the folder made on first use and a test environment that removes it.
#include "scratch_folder.h"

#include <ctype.h>
#include <errno.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

namespace qelvux::test {
namespace {

std::string &folderPath() {
    static std::string path;
    return path;
}

int removeEntry(const char *path, const struct stat *, int, struct FTW *) {
    if (remove(path) != 0) {
        ADD_FAILURE() << "cannot remove " << path << ": " << strerror(errno);
    }
    return 0;
}

// Depth first, and a symbolic link a test made is removed, never followed. Nothing there is
// no failure.
void removeTree(const std::string &path) {
    if (nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) != 0 && errno != ENOENT) {
        ADD_FAILURE() << "cannot walk " << path << ": " << strerror(errno);
    }
}

class ScratchFolderRemoval : public testing::Environment {
  public:
    void TearDown() override {
        std::string &path = folderPath();
        if (path.empty()) {
            return;
        }
        removeTree(path);
        path.clear();
    }
};

// Registered before main runs, so both the suites with a main of their own and those linked
// with gtest_main get it.
testing::Environment *const kRemoval = testing::AddGlobalTestEnvironment(new ScratchFolderRemoval);

}  // namespace

const std::string &scratchFolder() {
    std::string &path = folderPath();
    if (path.empty()) {
        std::string pattern = testing::TempDir() + "qelvux_tests_XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr) {
            // Nothing a test writes could go anywhere safe.
            (void)fprintf(stderr, "cannot make a scratch folder %s: %s\n", pattern.c_str(),
                          strerror(errno));
            abort();
        }
        path = name.data();
    }
    return path;
}

std::string scratchPath(const std::string &name) {
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::string stem = test == nullptr ? std::string("global")
                                       : std::string(test->test_suite_name()) + "_" + test->name();
    for (char &c : stem) {
        if (!isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    std::string path = scratchFolder() + "/" + stem + "_" + name;
    // What a repeated run of the same test left, files and folders alike.
    removeTree(path);
    return path;
}

}  // namespace qelvux::test
