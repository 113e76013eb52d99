// SPDX-License-Identifier: Apache-2.0
// hostile_environment_test.cpp - authhost with the real plug-in in an environment that works
// against it: closed standard descriptors, an ignored SIGCHLD, a full or closed standard
// output, a file-size limit, a signal while the token file is written or a step runs, a stopped
// job, no /proc, a background start at the prompt. None of it may be blamed on the library, end
// in a hang, or leave a file or a process behind; and while it holds a secret, authhost is not
// dumpable.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "authhost_support.h"
#include "case_name.h"
#include "under_valgrind.h"

namespace {

using qelvux::authhost::test::authhostPath;
using qelvux::authhost::test::describe;
using qelvux::authhost::test::fileExists;
using qelvux::authhost::test::pluginPath;
using qelvux::authhost::test::readFile;
using qelvux::authhost::test::Result;
using qelvux::authhost::test::writeFile;

enum class Needs { kNothing, kShim, kMountNamespace, kRoot, kPerl, kPlainMemory, kNoFileAtStart };

// The shell's own job messages go to /dev/null; authhost's standard error is descriptor 3.
#define QUIET_SHELL "exec 3>&2 2>/dev/null; "
#define WAIT_FOR_MARK "until [ -e \"$2/mark\" ]; do sleep 0.01; done; "
// Started in the background without job control, a command has SIGINT and SIGQUIT ignored,
// and authhost leaves an ignored end signal ignored: env gives it the defaults back.
#define SHIM_ENV(call)                                   \
    "AUTHHOST_TEST_SLOW_CALL=" call                      \
    " AUTHHOST_TEST_MARK=\"$2/mark\" LD_PRELOAD=\"$3\" " \
    "env --default-signal=INT,QUIT "
#define OLD_TOKEN "printf 'old token' > \"$2/tok\"; "
// Descriptors a test runner leaked are closed, so the plug-in file's number is known.
#define NO_PROC                                                \
    "for fd in 3 4 5 6 7 8 9; do eval \"exec $fd>&-\"; done; " \
    "if [ \"$(id -u)\" = 0 ]; then ns=-m; else ns=-rm; fi; "   \
    "exec unshare $ns sh -c 'mount -t tmpfs none /proc && exec \"$@\"' sh "

struct HostileRow {
    const char *name;
    // bash: $0 is authhost, $1 the plug-in, $2 a new folder of the row's own, $3 the shim.
    const char *script;
    Needs needs;
    int exitCode;
    // The last line on standard error, {folder} standing for $2; "" for none at all.
    const char *closingLine;
    // What $2/tok holds afterwards; null: it does not exist.
    const char *tokenFile;
};

const HostileRow kRows[] = {
    {"StandardOutputClosed", "exec \"$0\" -q --plugin \"$1\" >&-", Needs::kNothing, 0, "", nullptr},
    {"StandardErrorClosed", "exec \"$0\" -q --plugin \"$1\" 2>&-", Needs::kNothing, 0, "", nullptr},
    {"StandardInputClosed", "exec \"$0\" -q --plugin \"$1\" <&-", Needs::kNothing, 0, "", nullptr},
    // Not the plug-in file read as the password.
    {"StandardInputClosedForAPassword", "exec \"$0\" --user bob --plugin \"$1\" <&- >/dev/null",
     Needs::kNothing, 4, "authhost: cannot read the password: standard input: Bad file descriptor",
     nullptr},
    {"StandardOutputClosedForTheReport", "exec \"$0\" --plugin \"$1\" >&-", Needs::kNothing, 4,
     "authhost: cannot write the report to standard output", nullptr},
    {"ChildSignalIgnored",
     "exec perl -e '$SIG{CHLD} = \"IGNORE\"; exec @ARGV or die' \"$0\" -q --timeout 2 --plugin "
     "\"$1\"",
     Needs::kPerl, 0, "", nullptr},
    {"StandardOutputFull", "exec \"$0\" --plugin \"$1\" >/dev/full", Needs::kNothing, 4,
     "authhost: cannot write the report to standard output", nullptr},
    // A pipe whose reader is gone, with SIGPIPE ignored: each write fails with EPIPE.
    {"StandardOutputAPipeWithoutReader",
     "mkfifo \"$2/p\"; exec 6<>\"$2/p\"; exec 7>\"$2/p\"; exec 6<&-; rm \"$2/p\"; trap '' PIPE; "
     "exec \"$0\" --plugin \"$1\" >&7 7>&-",
     Needs::kNothing, 4, "authhost: cannot write the report to standard output", nullptr},
    // SIGXFSZ left at its default: authhost ignores it itself.
    {"FileSizeLimit",
     OLD_TOKEN "ulimit -f 0; exec \"$0\" --plugin \"$1\" --out \"$2/tok\" >/dev/null",
     Needs::kNoFileAtStart, 4,
     "authhost: cannot write the token to --out: {folder}/tok: File too large", "old token"},
    {"TerminatedWhileTheTokenIsRenamed",
     QUIET_SHELL OLD_TOKEN SHIM_ENV(
         "rename") "\"$0\" --plugin \"$1\" --out \"$2/tok\" >/dev/null 2>&3 & p=$!; " WAIT_FOR_MARK
                   "kill -TERM $p; wait $p",
     Needs::kShim, 143,
     "authhost: interrupted while the token was written; {folder}/tok was left as it was, and no "
     "other file",
     "old token"},
    {"InterruptedWhileTheTokenIsRenamed",
     QUIET_SHELL OLD_TOKEN SHIM_ENV(
         "rename") "\"$0\" --plugin \"$1\" --out \"$2/tok\" >/dev/null 2>&3 & p=$!; " WAIT_FOR_MARK
                   "kill -INT $p; wait $p",
     Needs::kShim, 130,
     "authhost: interrupted while the token was written; {folder}/tok was left as it was, and no "
     "other file",
     "old token"},
    {"HungUpWhileANewTokenIsRenamed",
     QUIET_SHELL SHIM_ENV(
         "rename") "\"$0\" --plugin \"$1\" --out \"$2/tok\" >/dev/null 2>&3 & p=$!; " WAIT_FOR_MARK
                   "kill -HUP $p; wait $p",
     Needs::kShim, 129,
     "authhost: interrupted while the token was written; {folder}/tok was left as it was, and no "
     "other file",
     nullptr},
    {"InterruptedDuringTheLoad",
     QUIET_SHELL SHIM_ENV("dlopen") "\"$0\" --plugin \"$1\" >/dev/null 2>&3 & p=$!; " WAIT_FOR_MARK
                                    "kill -INT $p; wait $p",
     Needs::kShim, 130,
     "authhost: interrupted during the library's load (its initialisers run); the library's "
     "process was ended",
     nullptr},
    {"QuitDuringTheLoad",
     QUIET_SHELL SHIM_ENV(
         "dlopen") "\"$0\" --plugin \"$1\" --out \"$2/tok\" >/dev/null 2>&3 & p=$!; " WAIT_FOR_MARK
                   "kill -QUIT $p; wait $p",
     Needs::kShim, 131,
     "authhost: interrupted during the library's load (its initialisers run); the library's "
     "process was ended",
     nullptr},
    // Stopped for longer than --timeout inside a step that itself takes 1.5 s of it: the whole
    // process group, in a session of its own (setsid), as Ctrl-Z stops a job.
    {"StoppedJobLongerThanTheTimeout",
     QUIET_SHELL "AUTHHOST_TEST_SLOW_MS=1500 " SHIM_ENV(
         "dlopen") "setsid \"$0\" -q --timeout 2 --plugin \"$1\" 2>&3 & p=$!; " WAIT_FOR_MARK
                   "kill -STOP -- -$p || exit 99; sleep 3; kill -CONT -- -$p; wait $p",
     Needs::kShim, 0, "", nullptr},
    {"NoProc", NO_PROC "\"$0\" --plugin \"$1\" >/dev/null", Needs::kMountNamespace, 3,
     "authhost: cannot load the plug-in: /proc is needed and is not mounted here: authhost loads "
     "the file it hashed through /proc/self/fd/3, which does not lead to it; mount /proc (mount -t "
     "proc proc /proc)",
     nullptr},
    {"NoProcForTheDefaultPlugin", NO_PROC "\"$0\" >/dev/null", Needs::kMountNamespace, 3,
     "authhost: cannot load the plug-in: authhost cannot tell which folder it is in, so there is "
     "no default --plugin (is /proc mounted? /proc/self/exe names it); give --plugin PATH",
     nullptr},
    // The lowest limit on address space at which authhost starts at all is too low for a
    // secret of 1 MiB: the allocation fails while it is read. Below the limit where --version
    // answers, the loader fails (127) or, for a larger build, crashes (139); just above it the
    // C++ runtime may not have its reserve for an exception either, and ends in terminate (134):
    // a limit too low to say anything at all, so the next is tried.
    {"OutOfMemory",
     "head -c 1000000 /dev/zero | tr '\\0' t > \"$2/big\"; "
     "for low in $(seq 2000 250 262144); do "
     "(ulimit -v $low; exec \"$0\" --version >/dev/null 2>&1) && break; done; "
     "for kb in $(seq $low 250 262144); do "
     "(ulimit -v $kb; exec \"$0\" --plugin \"$1\" --access-token-file \"$2/big\" >/dev/null "
     "2>\"$2/err\"); s=$?; [ $s != 127 ] && [ $s != 134 ] && break; done; "
     "rm \"$2/big\"; cat \"$2/err\" >&2; rm \"$2/err\"; exit $s",
     Needs::kPlainMemory, 4, "authhost: out of memory", nullptr},
    // Refused before the password file (which does not exist) is opened.
    {"WorkingFolderDeleted",
     "mkdir \"$2/w\"; cd \"$2/w\"; rmdir \"$2/w\"; "
     "exec \"$0\" --plugin \"$1\" --user alice --password-file \"$2/none\" --out tok >/dev/null",
     Needs::kNothing, 4,
     "authhost: cannot write the token to --out: tok: cannot create a file beside it: No such "
     "file or directory",
     nullptr},
    {"AnotherUsersFileInAStickyFolder",
     "mkdir -m 1777 \"$2/s\"; printf 'old token' > \"$2/s/tok\"; chmod 644 \"$2/s/tok\"; "
     "exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" --plugin \"$1\" --user alice "
     "--password-file \"$2/none\" --out \"$2/s/tok\" >/dev/null",
     Needs::kRoot, 4,
     "authhost: cannot write the token to --out: {folder}/s/tok: belongs to another user, and the "
     "sticky folder lets only its owner replace it",
     nullptr},
};

void PrintTo(const HostileRow &row, std::ostream *out) {
    *out << row.name;
}

std::string replaced(std::string text, const std::string &what, const std::string &with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
        text.replace(at, what.size(), with);
        at += with.size();
    }
    return text;
}

// The last line authhost wrote: a coverage build's runtime adds its own after it when it cannot
// write its counts (under a file-size limit, or as another user).
std::string lastLine(const std::string &text) {
    std::string trimmed = text;
    for (;;) {
        while (!trimmed.empty() && trimmed.back() == '\n') {
            trimmed.pop_back();
        }
        size_t newline = trimmed.rfind('\n');
        std::string last = newline == std::string::npos ? trimmed : trimmed.substr(newline + 1);
        bool fromCoverage =
            last.rfind("profiling:", 0) == 0 || last.rfind("libgcov profiling error:", 0) == 0;
        if (!fromCoverage || newline == std::string::npos) {
            return last;
        }
        trimmed.resize(newline);
    }
}

std::vector<std::string> entriesOf(const std::string &folder) {
    std::vector<std::string> found;
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return found;
    }
    while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            found.push_back(name);
        }
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

// A folder other users may enter, for the rows that run authhost as nobody; removed with what
// it holds.
class OpenFolder {
  public:
    OpenFolder() {
        char name[] = "/tmp/authhost-hostile-XXXXXX";
        if (mkdtemp(name) != nullptr && chmod(name, 0755) == 0) {
            path_ = name;
        }
    }
    ~OpenFolder() {
        if (!path_.empty()) {
            nftw(
                path_.c_str(),
                [](const char *path, const struct stat *, int, struct FTW *) {
                    return remove(path);
                },
                16, FTW_DEPTH | FTW_PHYS);
        }
    }
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;
    const std::string &path() const {
        return path_;
    }

  private:
    std::string path_;
};

bool runs(const std::string &script) {
    return qelvux::test::process_runner::run("/bin/bash", {"-c", script}, "").exitCode == 0;
}

// Why the row cannot run here, or "".
std::string missing(Needs needs) {
    switch (needs) {
        case Needs::kNothing:
            return "";
        case Needs::kShim:
#if defined(__SANITIZE_THREAD__)
            return "ThreadSanitizer's interceptors would stand between the shim and the C library";
#endif
            if (std::string(AUTHHOST_SLOW_CALL_SHIM).empty()) {
                return "no preloaded shim in a cross build: the emulator would take it";
            }
            return runs("env --default-signal=INT true && command -v setsid")
                       ? ""
                       : "no env --default-signal or setsid to start authhost with";
        case Needs::kMountNamespace:
            if (AUTHHOST_EMULATED) {
                return "the emulator needs /proc itself";
            }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
            return "the sanitizer's runtime needs /proc itself";
#endif
            return runs(replaced(NO_PROC "true", "exec \"$@\"", "true"))
                       ? ""
                       : "this test may not make a mount namespace with its own /proc";
        case Needs::kRoot:
            if (AUTHHOST_EMULATED) {
                return "the emulator's wrapper is for the build's own user only";
            }
            return geteuid() == 0 && runs("command -v setpriv")
                       ? ""
                       : "another user's file needs root (and setpriv) to make";
        case Needs::kNoFileAtStart:
#if defined(__SANITIZE_THREAD__)
            return "ThreadSanitizer's runtime writes a file of its own before main, where the "
                   "limit kills it";
#endif
            return "";
        case Needs::kPerl:
            return runs("command -v perl") ? "" : "no perl to start authhost with SIGCHLD ignored";
        case Needs::kPlainMemory: {
            if (AUTHHOST_EMULATED) {
                return "the emulator's own memory does not fit under a limit on address space";
            }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
            return "a sanitizer's shadow memory does not fit under a limit on address space";
#else
            return qelvux::test::underValgrind()
                       ? "valgrind does not fit under a limit on address space"
                       : "";
#endif
        }
    }
    return "";
}

class HostileEnvironment : public testing::TestWithParam<HostileRow> {};

TEST_P(HostileEnvironment, IsNotBlamedOnTheLibraryAndLeavesNothingBehind) {
    const HostileRow &row = GetParam();
    std::string why = missing(row.needs);
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    OpenFolder folder;
    ASSERT_FALSE(folder.path().empty()) << strerror(errno);
    std::string script = row.script;
    if (row.needs == Needs::kShim) {
        // A sanitizer's runtime wants to come first; the shim does not mind.
        script =
            "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"; " +
            script;
    }
    Result result = qelvux::test::process_runner::run(
        "/bin/bash",
        {"-c", script, authhostPath(), pluginPath(), folder.path(), AUTHHOST_SLOW_CALL_SHIM}, "");

    EXPECT_EQ(result.exitCode, row.exitCode) << describe(result);
    std::string closing = replaced(row.closingLine, "{folder}", folder.path());
    if (closing.empty()) {
        EXPECT_EQ(result.err, "") << describe(result);
    } else {
        EXPECT_EQ(lastLine(result.err), closing) << describe(result);
    }
    EXPECT_EQ(result.err.find("library failed"), std::string::npos) << describe(result);

    std::string token = folder.path() + "/tok";
    if (row.tokenFile == nullptr) {
        EXPECT_FALSE(fileExists(token)) << readFile(token);
    } else {
        EXPECT_EQ(readFile(token), row.tokenFile);
    }
    // The process that made the slowed call (the library's, for the load) is gone.
    std::string mark = folder.path() + "/mark";
    if (fileExists(mark)) {
        pid_t slowed = static_cast<pid_t>(strtol(readFile(mark).c_str(), nullptr, 10));
        ASSERT_GT(slowed, 0);
        EXPECT_EQ(kill(slowed, 0), -1) << "process " << slowed << " is still there";
        EXPECT_EQ(errno, ESRCH);
    } else {
        EXPECT_NE(row.needs, Needs::kShim) << "the slowed call was never made";
    }
    // Nothing but what the row made itself: no temporary token file anywhere.
    std::vector<std::string> left;
    for (const std::string &name : entriesOf(folder.path())) {
        if (name != "tok" && name != "mark" && name != "s") {
            left.push_back(name);
        }
    }
    for (const std::string &name : entriesOf(folder.path() + "/s")) {
        if (name != "tok") {
            left.push_back("s/" + name);
        }
    }
    EXPECT_EQ(left, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileEnvironment, testing::ValuesIn(kRows),
                         qelvux::test::CaseName());

// Started in the background at a shell prompt, then brought to the foreground: the first
// attempt to turn echo off stops authhost (SIGTTOU), and once continued it turns echo off and
// prompts as if started in the foreground.
TEST(HostileEnvironmentTerminal, ABackgroundStartPromptsOnceBroughtToTheForeground) {
    if (access("/bin/bash", X_OK) != 0) {
        GTEST_SKIP() << "no /bin/bash for job control";
    }
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer runs a signal's handler at a point of its own choosing, not "
                    "in the tcsetattr that raised SIGTTOU";
#endif
    OpenFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string typed = "Typed-In-The-Foreground";
    Result result = qelvux::test::process_runner::runOnTerminal(
        "/bin/bash",
        {"-c",
         "set -m; \"$0\" --user alice --plugin \"$1\" --out \"$2/tok\" & sleep 0.5; fg >/dev/null",
         authhostPath(), pluginPath(), folder.path()},
        {{"Password for alice: ", typed + "\r"}});
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(result.out.find("cannot turn off echo"), std::string::npos) << describe(result);
    EXPECT_EQ(result.out.find(typed), std::string::npos) << "echoed:\n" << result.out;
    EXPECT_EQ(readFile(folder.path() + "/tok"),
              qelvux::authhost::test::tokenBytes(0, typed, "alice"));
    EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{"tok"});
}

// "soft hard" from a /proc/PID/limits text.
std::string coreLimits(const std::string &limits) {
    const std::string label = "Max core file size";
    size_t at = limits.find(label);
    if (at == std::string::npos) {
        return "";
    }
    char soft[32] = "", hard[32] = "";
    if (sscanf(limits.c_str() + at + label.size(), "%31s %31s", soft, hard) != 2) {
        return "";
    }
    return std::string(soft) + " " + hard;
}

struct DumpableRow {
    const char *name;
    // After authhost's path; "$1" is the plug-in, "$2/password" the FIFO.
    std::string arguments;
    bool dumpable;
    // What comes through the FIFO: a password, or for decode the token that carries it.
    bool token;
};

void PrintTo(const DumpableRow &row, std::ostream *out) {
    *out << row.name;
}

const std::string kPasswordRun = "--plugin \"$1\" --user alice --password-file \"$2/password\"";

class WhileHoldingASecret : public testing::TestWithParam<DumpableRow> {};

// The password (for decode, the token) comes through a FIFO whose writer stays open, so authhost
// is caught holding the part it has read. A process that is not dumpable has its /proc files
// owned by root, so authhost runs as another user than root (nobody, when the test is root).
TEST_P(WhileHoldingASecret, AuthhostIsDumpableOnlyInProcess) {
    const DumpableRow &row = GetParam();
    if (AUTHHOST_EMULATED) {
        GTEST_SKIP() << "the process /proc shows is the emulator";
    }
    struct rlimit core;
    if (row.dumpable && getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_max == 0) {
        GTEST_SKIP() << "the hard core-file limit is 0 here (as under the mutation tool), so no "
                        "run can show a limit other than 0";
    }
    bool asNobody = geteuid() == 0;
    if (asNobody && !runs("command -v setpriv")) {
        GTEST_SKIP() << "no setpriv to run authhost as another user than root";
    }
    // A build inside a folder only its owner may enter (a release's source tree under mktemp -d).
    if (asNobody && !runs("setpriv --reuid=65534 --regid=65534 --clear-groups test -x '" +
                          authhostPath() + "' -a -r '" + pluginPath() + "'")) {
        GTEST_SKIP() << "another user may not run " << authhostPath() << " or read the plug-in";
    }
    OpenFolder folder;
    ASSERT_FALSE(folder.path().empty());
    std::string fifo = folder.path() + "/password";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(chmod(fifo.c_str(), 0666), 0);
    std::string pidFile = folder.path() + "/pid";
    std::string command = std::string(asNobody ? "setpriv --reuid=65534 --regid=65534 "
                                                 "--clear-groups "
                                               : "") +
                          "\"$0\" " + row.arguments;
    // A core file size other than 0 to start with, which authhost must bring down itself.
    std::string script = "ulimit -S -c 4096 2>/dev/null; " + command +
                         " >/dev/null & echo $! > \"$2/pid.partial\"; mv \"$2/pid.partial\" "
                         "\"$2/pid\"; wait $!";
    Result result;
    std::thread runner([&] {
        result = qelvux::test::process_runner::run(
            "/bin/bash", {"-c", script, authhostPath(), pluginPath(), folder.path()}, "");
    });
    // The writer opens once authhost has opened the reader; an authhost that never does (it
    // failed to start) must not hold the test.
    int writer = -1;
    for (int tries = 0; tries < 1000 && writer < 0; ++tries) {
        writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer < 0) {
            usleep(10000);
        }
    }
    if (writer < 0) {
        runner.join();
        FAIL() << "authhost never opened the password file\n" << describe(result);
    }
    fcntl(writer, F_SETFL, fcntl(writer, F_GETFL) & ~O_NONBLOCK);
    std::string secret =
        row.token ? qelvux::authhost::test::tokenBytes(0, "held-secret", "alice") : "held-secret";
    ASSERT_EQ(write(writer, secret.data(), secret.size()), static_cast<ssize_t>(secret.size()));
    for (int tries = 0; tries < 500 && !fileExists(pidFile); ++tries) {
        usleep(10000);
    }
    std::string pid = readFile(pidFile);
    while (!pid.empty() && pid.back() == '\n') {
        pid.pop_back();
    }
    // Time for its read to take the bytes; should it not have, authhost holds the prompt's
    // state all the same, which is set before any byte is read.
    usleep(200000);
    struct stat status;
    int statResult = stat(("/proc/" + pid + "/status").c_str(), &status);
    std::string limits = readFile("/proc/" + pid + "/limits");
    close(writer);
    runner.join();

    ASSERT_EQ(statResult, 0) << "pid " << pid << ": " << strerror(errno);
    uid_t runAs = asNobody ? 65534 : geteuid();
    EXPECT_EQ(status.st_uid, row.dumpable ? runAs : 0) << "/proc/" << pid << "/status";
    EXPECT_EQ(coreLimits(limits) == "0 0", !row.dumpable) << limits;
    EXPECT_EQ(result.exitCode, 0) << describe(result);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WhileHoldingASecret,
    testing::Values(DumpableRow{"Watched", kPasswordRun, false, false},
                    DumpableRow{"InProcess", kPasswordRun + " --in-process", true, false},
                    DumpableRow{"Decode", "decode - < \"$2/password\"", false, true}),
    qelvux::test::CaseName());

}  // namespace
