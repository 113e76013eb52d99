// SPDX-License-Identifier: Apache-2.0
// failing_calls_test.cpp - authhost with the real plug-in, one system call of its own machinery
// made to fail by failing_call_shim.cpp in each row. What the machinery cannot do is authhost's
// failure (exit 3 with the system's text), never the library's (exit 6); an interrupted call or a
// short write is made again and the run passes; no row hangs or leaves a process behind.
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "authhost_support.h"

namespace {

using qelvux::authhost::test::authhostPath;
using qelvux::authhost::test::describe;
using qelvux::authhost::test::pluginPath;
using qelvux::authhost::test::readFile;
using qelvux::authhost::test::Result;
using qelvux::authhost::test::scratchPath;

constexpr char kEstablished[] = "result      the context is established; the token has 24 bytes";
constexpr char kNotStarted[] = "authhost: cannot start a process for the library: ";

struct FailingCall {
    const char *name;
    const char *calls;  // AUTHHOST_TEST_FAIL_CALL
    int nth;
    int every;  // 0: only the nth call fails
    const char *error;
    bool partial;
    int exitCode;
    std::string said;  // in the output or on standard error
};

void PrintTo(const FailingCall &row, std::ostream *out) {
    *out << row.name;
}

const FailingCall kRows[] = {
    // No channel, no process: said with the system's text.
    {"RecordSocket", "socketpair", 1, 0, "EMFILE", false, 3,
     std::string(kNotStarted) + "Too many open files"},
    {"OutputPipe", "pipe", 1, 0, "EMFILE", false, 3,
     std::string(kNotStarted) + "Too many open files"},
    {"KeeperReportPipe", "pipe", 3, 0, "ENFILE", false, 3,
     std::string(kNotStarted) + "Too many open files in system"},
    {"NoNamespacesNoFork", "clone,fork", 1, 0, "EAGAIN", false, 3,
     std::string(kNotStarted) + "Resource temporarily unavailable"},
    // With namespaces the first fork is the keeper's, of the library's process; without them,
    // authhost's own of the keeper. Either is authhost's failure.
    {"FirstFork", "fork", 1, 0, "EAGAIN", false, 3, "Resource temporarily unavailable (exit 3)"},
    // What the keeper and the library's process do before the library is loaded.
    {"KeeperSession", "setsid", 1, 0, "EPERM", false, 3,
     std::string(kNotStarted) + "the keeper's session or mounts: Operation not permitted"},
    {"LibraryStandardInput", "dup2", 1, 0, "EBADF", false, 3,
     std::string(kNotStarted) + "the library's standard streams: Bad file descriptor"},
    {"LibraryStandardError", "dup2", 3, 0, "EBADF", false, 3,
     std::string(kNotStarted) + "the library's standard streams: Bad file descriptor"},
    {"RecordSocketHello", "write", 1, 0, "EPIPE", false, 3,
     std::string(kNotStarted) + "the record socket: Broken pipe"},
    // Without namespaces the rest of the sandbox holds, and the report says what is missing.
    {"NoNamespaces", "clone", 1, 0, "EPERM", false, 0, "(no namespaces: Operation not permitted)"},
    {"NoMemoryFile", "memfd_create", 1, 0, "ENOMEM", false, 0, kEstablished},
    // Made again until done.
    {"ShortRecordWrites", "write", 1, 1, "", true, 0, kEstablished},
    {"InterruptedRecordWrites", "write", 1, 2, "EINTR", false, 0, kEstablished},
    {"InterruptedRecordReads", "recvmsg", 1, 2, "EINTR", false, 0, kEstablished},
    {"EmptyRecordReads", "recvmsg", 1, 2, "EAGAIN", false, 0, kEstablished},
    {"InterruptedPipeReads", "read", 1, 2, "EINTR", false, 0, kEstablished},
    {"InterruptedWaits", "waitpid", 1, 2, "EINTR", false, 0, kEstablished},
    {"InterruptedPolls", "poll", 1, 2, "EINTR", false, 0, kEstablished},
    // The keeper reaped by someone else: nothing is known of the library's end.
    {"KeeperReapedElsewhere", "waitpid", 1, 0, "ECHILD", false, 3,
     "authhost: cannot watch the library's process to its end: waitpid: No child processes"},
};

std::string whyNot() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return "the sanitizer's interceptors would stand between the shim and the C library";
#endif
    if (std::string(AUTHHOST_FAILING_CALL_SHIM).empty()) {
        return "no preloaded shim in a cross build: the emulator would take it";
    }
    return "";
}

bool gone(pid_t pid) {
    // A process just ended may take a moment to be reaped by its parent.
    for (int tries = 0; tries < 200; ++tries) {
        if (kill(pid, 0) != 0 && errno == ESRCH) {
            return true;
        }
        struct timespec pause = {0, 10L * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return false;
}

class FailingCalls : public testing::TestWithParam<FailingCall> {};

TEST_P(FailingCalls, AreAuthhostsOwnAndLeaveNothingBehind) {
    const FailingCall &row = GetParam();
    std::string why = whyNot();
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    std::string mark = scratchPath("failing-call-pids");
    unlink(mark.c_str());
    std::vector<std::string> args = {
        std::string("LD_PRELOAD=") + AUTHHOST_FAILING_CALL_SHIM,
        std::string("AUTHHOST_TEST_FAIL_CALL=") + row.calls,
        "AUTHHOST_TEST_FAIL_NTH=" + std::to_string(row.nth),
        "AUTHHOST_TEST_FAIL_EVERY=" + std::to_string(row.every),
        std::string("AUTHHOST_TEST_FAIL_ERRNO=") + row.error,
        std::string("AUTHHOST_TEST_FAIL_PARTIAL=") + (row.partial ? "1" : "0"),
        "AUTHHOST_TEST_MARK=" + mark,
        authhostPath(),
        "--plugin",
        pluginPath(),
        "--user",
        "ab",
        "--timeout",
        "5"};
    Result result = qelvux::test::process_runner::run("/usr/bin/env", args, "xyz\n");

    EXPECT_EQ(result.exitCode, row.exitCode) << describe(result);
    EXPECT_NE((result.out + result.err).find(row.said), std::string::npos) << describe(result);
    EXPECT_EQ(result.out.find("(exit 6)"), std::string::npos) << describe(result);
    // Every process started under authhost (the keeper, the library's) is gone.
    std::istringstream pids(readFile(mark));
    long pid = 0;
    while (pids >> pid) {
        EXPECT_TRUE(gone(static_cast<pid_t>(pid))) << "process " << pid << " is still there";
    }
    unlink(mark.c_str());
}

INSTANTIATE_TEST_SUITE_P(Rows, FailingCalls, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<FailingCall> &row) {
                             return std::string(row.param.name);
                         });

}  // namespace
