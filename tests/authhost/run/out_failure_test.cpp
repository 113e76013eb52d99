// SPDX-License-Identifier: Apache-2.0
// out_failure_test.cpp - --out when the file system says no: a failed rename or write is a
// failure with its reason, the old file stays as it was and no temporary file is left; and the
// targets refused before any secret is read, including a folder only root could write.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "authhost_support.h"
#include "under_valgrind.h"

namespace {

using qelvux::authhost::test::describe;
using qelvux::authhost::test::fileExists;
using qelvux::authhost::test::readFile;
using qelvux::authhost::test::Result;
using qelvux::authhost::test::runAuthhost;
using qelvux::authhost::test::scratchPath;
using qelvux::authhost::test::writeFile;
using qelvux::test::underValgrind;

// The names in folder that authhost's temporary token files would have.
std::vector<std::string> temporaryFiles(const std::string &folder) {
    std::vector<std::string> found;
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return found;
    }
    while (dirent *entry = readdir(dir)) {
        if (strncmp(entry->d_name, ".authhost-token-", 16) == 0) {
            found.push_back(entry->d_name);
        }
    }
    closedir(dir);
    return found;
}

std::string makeFolder(const std::string &name) {
    std::string folder = scratchPath(name);
    EXPECT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
    return folder;
}

// The target becomes a folder after the check, while authhost waits for the password: it
// opens the FIFO named as the password file only once the check has passed, so the shell's
// open of the FIFO's other end says when.
TEST(OutFailure, AFailedRenameIsAFailureAndLeavesNoTemporaryFile) {
    std::string folder = makeFolder("out");
    std::string out = folder + "/token.bin";
    std::string fifo = scratchPath("password.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string script =
        "\"$0\" --user alice --password-file \"$1\" --out \"$2\" & exec 3>\"$1\"; "
        "mkdir \"$2\"; echo secret-pw >&3; exec 3>&-; wait $!";
    Result result = qelvux::test::process_runner::run(
        "/bin/sh", {"-c", script, qelvux::authhost::test::authhostPath(), fifo, out}, "");
    EXPECT_EQ(result.exitCode, 4) << describe(result);
    EXPECT_NE(
        result.err.find("authhost: cannot write the token to --out: " + out + ": Is a directory\n"),
        std::string::npos)
        << describe(result);
    EXPECT_NE(result.out.find("out         " + out + ": not written\n"), std::string::npos)
        << describe(result);
    EXPECT_EQ(temporaryFiles(folder), std::vector<std::string>{});
}

// The folder goes away after the check, so the new file cannot be made beside the target.
TEST(OutFailure, AFolderGoneAfterTheCheckIsAFailure) {
    std::string folder = makeFolder("out");
    std::string out = folder + "/token.bin";
    std::string fifo = scratchPath("password.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string script =
        "\"$0\" --user alice --password-file \"$1\" --out \"$2/token.bin\" & "
        "exec 3>\"$1\"; mv \"$2\" \"$2.moved\"; echo secret-pw >&3; exec 3>&-; wait $!";
    Result result = qelvux::test::process_runner::run(
        "/bin/sh", {"-c", script, qelvux::authhost::test::authhostPath(), fifo, folder}, "");
    EXPECT_EQ(result.exitCode, 4) << describe(result);
    EXPECT_NE(result.err.find("authhost: cannot write the token to --out: " + out +
                              ": cannot create a file beside it: No such file or directory\n"),
              std::string::npos)
        << describe(result);
    EXPECT_EQ(temporaryFiles(folder + ".moved"), std::vector<std::string>{});
}

// A limit on file sizes makes the write itself fail (SIGXFSZ ignored, so write returns EFBIG).
TEST(OutFailure, AFailedWriteIsAFailureAndKeepsTheOldFile) {
    if (underValgrind()) {
        GTEST_SKIP() << "valgrind writes its log to a file, which the size limit would cut";
    }
    std::string folder = makeFolder("out");
    std::string out = folder + "/token.bin";
    writeFile(out, "old bytes");
    std::string key = scratchPath("key");
    writeFile(key, std::string(1000, 'k'));
    Result result = qelvux::test::process_runner::run(
        "/bin/sh",
        {"-c", "ulimit -f 1 && trap '' XFSZ && exec \"$0\" --api-key-file \"$1\" --out \"$2\"",
         qelvux::authhost::test::authhostPath(), key, out},
        "");
    EXPECT_EQ(result.exitCode, 4) << describe(result);
    EXPECT_NE(
        result.err.find("authhost: cannot write the token to --out: " + out + ": File too large\n"),
        std::string::npos)
        << describe(result);
    EXPECT_EQ(readFile(out), "old bytes");
    EXPECT_EQ(temporaryFiles(folder), std::vector<std::string>{});
}

// Each is refused before the password is read: the plug-in is never run.
TEST(OutFailure, TargetsThatCannotTakeTheTokenAreRefusedFirst) {
    std::string folder = makeFolder("targets");
    std::string fifo = folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string file = folder + "/file";
    writeFile(file, "a file");
    struct Row {
        const char *what;
        std::string path;
        std::string reason;
    };
    std::vector<Row> rows = {
        {"a folder", folder, folder + ": not a regular file"},
        {"a FIFO", fifo, fifo + ": not a regular file"},
        {"a folder part that is a file", file + "/token.bin",
         file + "/token.bin: " + file + " is not a folder"},
        {"a missing folder", folder + "/none/token.bin",
         folder + "/none/token.bin: No such file or directory"},
    };
    // A name with control bytes comes back quoted: a path cannot clear the screen or forge a line.
    std::string evil = folder + "/ev\x1b[2Jil\n";
    writeFile(evil, "a file");
    std::string quotedEvil = "\"" + folder + "/ev\\x1b[2Jil\\n";
    rows.push_back({"a file with control bytes as the folder", evil + "/token.bin",
                    quotedEvil + "/token.bin\": " + quotedEvil + "\" is not a folder"});
    std::string longName = folder + "/" + std::string(300, 'n');
    rows.push_back({"a name too long", longName, longName + ": File name too long"});
    // A device node of our own (never /dev/null itself, which a broken check would replace).
    std::string device = folder + "/device";
    if (mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) {
        rows.push_back({"a device node", device, device + ": not a regular file"});
    }
    for (const Row &row : rows) {
        Result result = runAuthhost({"--user", "alice", "--out", row.path}, "secret-pw\n");
        EXPECT_EQ(result.exitCode, 4) << row.what << "\n" << describe(result);
        EXPECT_EQ(result.err, "authhost: cannot write the token to --out: " + row.reason + "\n")
            << row.what << "\n"
            << describe(result);
        EXPECT_EQ(result.out.find("GenerateInitialCredential"), std::string::npos) << row.what;
    }
    EXPECT_EQ(readFile(file), "a file");
    EXPECT_EQ(temporaryFiles(folder), std::vector<std::string>{});
}

// A relative name's folder is the current one, or the part before the last slash.
TEST(OutFailure, RelativeNamesAreCheckedInTheirOwnFolder) {
    std::string folder = makeFolder("cwd");
    writeFile(folder + "/a", "a file");
    Result result = qelvux::test::process_runner::run(
        "/bin/sh",
        {"-c",
         "cd \"$1\" && \"$0\" --user alice --out a/token.bin; echo \"exit $?\"; "
         "exec \"$0\" --user alice --out b/token.bin",
         qelvux::authhost::test::authhostPath(), folder},
        "");
    EXPECT_EQ(result.exitCode, 4) << describe(result);
    EXPECT_EQ(result.err,
              "authhost: cannot write the token to --out: a/token.bin: a is not a folder\n"
              "authhost: cannot write the token to --out: b/token.bin: No such file or "
              "directory\n")
        << describe(result);
    EXPECT_NE(result.out.find("exit 4\n"), std::string::npos) << describe(result);
}

// Root may write anywhere, so these run as nobody; the folder is then one nobody cannot write.
// A coverage build's authhost, run as nobody, cannot write its counters and says so on standard
// error; those lines are the build's, not authhost's.
std::string withoutProfilingLines(const std::string &text) {
    std::string kept;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string prefix = "profiling:";
        if (text.compare(start, prefix.size(), prefix) != 0) {
            kept += text.substr(start, end - start);
        }
        start = end;
    }
    return kept;
}

TEST(OutFailure, AFolderTheUserCannotWriteIsRefused) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run authhost as nobody";
    }
    if (access("/usr/bin/setpriv", X_OK) != 0) {
        GTEST_SKIP() << "no setpriv to run authhost as nobody";
    }
    Result probe =
        qelvux::test::process_runner::run("/usr/bin/setpriv",
                                          {"--reuid=65534", "--regid=65534", "--clear-groups",
                                           qelvux::authhost::test::authhostPath(), "--version"},
                                          "");
    if (probe.exitCode != 0) {
        GTEST_SKIP() << "nobody cannot run authhost here: " << describe(probe);
    }
    for (const char *path : {"/token.bin", "/proc/token.bin"}) {
        std::string folder = std::string(path).substr(0, std::string(path).rfind('/'));
        if (folder.empty()) {
            folder = "/";
        }
        Result result = qelvux::test::process_runner::run(
            "/usr/bin/setpriv",
            {"--reuid=65534", "--regid=65534", "--clear-groups",
             qelvux::authhost::test::authhostPath(), "--user", "alice", "--out", path},
            "secret-pw\n");
        EXPECT_EQ(result.exitCode, 4) << path << "\n" << describe(result);
        EXPECT_EQ(withoutProfilingLines(result.err),
                  std::string("authhost: cannot write the token to --out: ") + path +
                      ": the folder " + folder + " is not writable: Permission denied\n")
            << describe(result);
        EXPECT_FALSE(fileExists(path));
    }
}

}  // namespace
