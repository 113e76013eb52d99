// SPDX-License-Identifier: Apache-2.0
// scratch_folder.cpp - the folder made on first use, and a test environment that bounds what
// the tests write, removes what dead test processes left and, at the end, this one's folder.
#include "scratch_folder.h"

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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

int removeEntryQuietly(const char *path, const struct stat *, int, struct FTW *) {
    (void)remove(path);
    return 0;
}

const char kPrefix[] = "qelvux_tests_";

// Lowered, never raised; inherited by every process a test starts.
void boundFileSizes() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) {
        return;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kMaxScratchFileBytes) {
        limit.rlim_cur = kMaxScratchFileBytes;
        (void)setrlimit(RLIMIT_FSIZE, &limit);
    }
}

// The process ID in "qelvux_tests_PID_XXXXXX", or 0 when the name is not one of ours.
pid_t ownerOf(const char *name) {
    if (strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) {
        return 0;
    }
    char *end = nullptr;
    long pid = strtol(name + sizeof kPrefix - 1, &end, 10);
    return pid > 0 && end != nullptr && *end == '_' ? static_cast<pid_t>(pid) : 0;
}

// Only folders (never a link) of this user whose process is gone: a live process, or one
// whose ID was reused, keeps its folder.
void removeDeadProcessesFolders() {
    std::string base = testing::TempDir();
    DIR *dir = opendir(base.c_str());
    if (dir == nullptr) {
        return;
    }
    std::vector<std::string> dead;
    while (const struct dirent *entry = readdir(dir)) {
        pid_t pid = ownerOf(entry->d_name);
        struct stat info;
        std::string path = base + entry->d_name;
        if (pid != 0 && pid != getpid() && lstat(path.c_str(), &info) == 0 &&
            S_ISDIR(info.st_mode) && info.st_uid == geteuid() && kill(pid, 0) != 0 &&
            errno == ESRCH) {
            dead.push_back(path);
        }
    }
    closedir(dir);
    // Another test process starting now may be removing the same folder: what is already gone,
    // or cannot be removed, is not this process's failure.
    for (const std::string &path : dead) {
        (void)nftw(path.c_str(), removeEntryQuietly, 16, FTW_DEPTH | FTW_PHYS);
    }
}

class ScratchFolderLifetime : public testing::Environment {
  public:
    void SetUp() override {
        boundFileSizes();
        removeDeadProcessesFolders();
    }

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
testing::Environment *const kLifetime =
    testing::AddGlobalTestEnvironment(new ScratchFolderLifetime);

}  // namespace

const std::string &scratchFolder() {
    std::string &path = folderPath();
    if (path.empty()) {
        std::string pattern = testing::TempDir() + kPrefix + std::to_string(getpid()) + "_XXXXXX";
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
