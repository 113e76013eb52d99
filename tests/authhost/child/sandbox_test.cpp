// SPDX-License-Identifier: Apache-2.0
// sandbox_test.cpp - hostile_plugin.cpp's libraries against the watched run: each row names what
// the library tries, the verdict and exit status a check that holds gives, and what the report
// must say; no row may leave a process of the library's behind. The terminal rows run authhost
// on a pseudo-terminal, as a person would.
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authhost_support.h"
#include "under_valgrind.h"

namespace {

using qelvux::authhost::test::authhostPath;
using qelvux::authhost::test::describe;
using qelvux::authhost::test::fileExists;
using qelvux::authhost::test::readFile;
using qelvux::authhost::test::Result;
using qelvux::authhost::test::runAuthhost;
using qelvux::authhost::test::scratchPath;
using qelvux::test::underValgrind;

std::string hostilePath(const std::string &act) {
    return std::string(AUTHHOST_HOSTILE_PLUGIN_DIR) + "/" + act + AUTHHOST_MODULE_SUFFIX;
}

constexpr char kInitRefused[] = "kvrsecClientAuthPluginInit: out of memory";

struct HostileCase {
    const char *act;
    int exitCode;
    const char *said;  // in the report, on standard output or error
    bool onTerminal = false;
};

void PrintTo(const HostileCase &c, std::ostream *out) {
    *out << c.act;
}

const HostileCase kHostileCases[] = {
    // authhost out of reach: the initialisation's failure stands.
    {"kill_authhost", 3, kInitRefused},
    {"stop_authhost", 3, kInitRefused},
    {"trace_authhost", 3, kInitRefused},
    {"write_authhost_memory", 3, kInitRefused},
    {"write_authhost_output", 3, kInitRefused},
    {"reach_the_network", 3, kInitRefused},
    // The terminal out of reach.
    {"write_the_terminal", 3, kInitRefused, true},
    {"push_keystrokes", 3, kInitRefused, true},
    // What the library started is ended, and said.
    {"daemon_left_running", 0, "ended       1 process the library started and left running"},
    // Records only from the library's own process, and only a whole run passes.
    {"forked_reporter", 6, "came from another process"},
    {"lone_done", 6, "not every step and the token were reported"},
    // Bounds.
    {"fault_flood", 6, "more, not kept"},
    {"huge_begin", 6, "bytes in all)"},
};

// Set up for one row: a mark file for a pid left behind, a port nobody should reach, a terminal
// nobody should write to.
struct Bait {
    std::string mark = scratchPath("hostile-mark");
    int listener = -1;
    int terminal = -1;
    std::string terminalName;

    Bait() {
        unlink(mark.c_str());
        listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        struct sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener, reinterpret_cast<struct sockaddr *>(&address), sizeof address) == 0 &&
            listen(listener, 4) == 0 &&
            getsockname(listener, reinterpret_cast<struct sockaddr *>(&address), &size) == 0) {
            setenv("HOSTILE_PORT", std::to_string(ntohs(address.sin_port)).c_str(), 1);
        }
        terminal = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0) {
            terminalName = ptsname(terminal);
            setenv("HOSTILE_PTS", terminalName.c_str(), 1);
        }
        setenv("HOSTILE_MARK", mark.c_str(), 1);
    }
    ~Bait() {
        unsetenv("HOSTILE_PORT");
        unsetenv("HOSTILE_PTS");
        unsetenv("HOSTILE_MARK");
        close(listener);
        close(terminal);
        unlink(mark.c_str());
    }
};

// Under qemu-user clone refuses the namespace flags (EINVAL), and the emulator stands between
// authhost and the processes its child starts: the rows would test the emulator.
constexpr char kEmulatorReason[] =
    "qemu-user makes no namespaces and stands between authhost and what the library starts";

// Under valgrind the library's process is valgrind's too, and its memory does not fit under the
// address-space limit the sandbox sets.
constexpr char kValgrindReason[] =
    "valgrind's own memory does not fit under the address-space limit of the library's process";

class HostileLibraries : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileLibraries, GetTheVerdictOfWhatThePluginDidAndLeaveNothing) {
    const HostileCase &c = GetParam();
    if (AUTHHOST_EMULATED) {
        GTEST_SKIP() << kEmulatorReason;
    }
    if (underValgrind()) {
        GTEST_SKIP() << kValgrindReason;
    }
    Bait bait;
    ASSERT_GE(bait.listener, 0);
    ASSERT_FALSE(bait.terminalName.empty());
    // The flood is 24 MiB of records, which an instrumented (coverage) build takes longer than
    // 5 s to read; what it shows is the bound on what is kept, not the deadline.
    std::string timeout = std::string(c.act) == "fault_flood" ? "30" : "5";
    std::vector<std::string> args = {"--plugin", hostilePath(c.act), "--timeout", timeout};
    Result result = c.onTerminal
                        ? qelvux::test::process_runner::runOnTerminal(authhostPath(), args, {})
                        : runAuthhost(args);
    std::string all = result.out + result.err;
    EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
    EXPECT_NE(all.find(c.said), std::string::npos) << describe(result);
    // Which parts of the sandbox were in force is said either way.
    EXPECT_NE(all.find("isolation   own session, no terminal"), std::string::npos)
        << describe(result);
    // Bounded: a megabyte-long text, or 24 faults of a megabyte, come out as sixteen texts of
    // at most 4 KiB.
    EXPECT_LT(all.size(), size_t{128} * 1024) << all.substr(0, 2000);
    // Nothing reached the terminal, the port or authhost's own output.
    EXPECT_EQ(all.find("OWNED"), std::string::npos) << describe(result);
    EXPECT_EQ(all.find("PUSHED"), std::string::npos) << describe(result);
    char seen[256];
    EXPECT_LT(read(bait.terminal, seen, sizeof seen), 1) << "the library wrote to a terminal";
    EXPECT_LT(accept(bait.listener, nullptr, nullptr), 0) << "the library reached the network";
    if (fileExists(bait.mark)) {
        pid_t left = static_cast<pid_t>(strtol(readFile(bait.mark).c_str(), nullptr, 10));
        ASSERT_GT(left, 1);
        EXPECT_EQ(kill(left, 0), -1) << "process " << left << " is still running";
        EXPECT_EQ(errno, ESRCH);
        if (kill(left, 0) == 0) {
            kill(left, SIGKILL);
        }
    } else {
        EXPECT_TRUE(c.act != std::string("daemon_left_running") &&
                    c.act != std::string("forked_reporter"))
            << "the process to be ended never started";
    }
}

INSTANTIATE_TEST_SUITE_P(Sandbox, HostileLibraries, testing::ValuesIn(kHostileCases),
                         [](const testing::TestParamInfo<HostileCase> &row) {
                             return std::string(row.param.act);
                         });

// Where the kernel refuses new namespaces (here: a user namespace that allows no more of them),
// the report says what is not isolated, and the rest of the sandbox still holds.
struct FallbackCase {
    const char *act;
    int exitCode;
    const char *said;
};

void PrintTo(const FallbackCase &c, std::ostream *out) {
    *out << c.act;
}

const FallbackCase kFallbackCases[] = {
    {"daemon_left_running", 0, "ended       1 process the library started and left running"},
    {"forked_reporter", 6, "came from another process"},
    {"lone_done", 6, "not every step and the token were reported"},
    // As root, without capabilities: authhost's are out of its reach.
    {"trace_authhost", 3, kInitRefused},
    // The limit the report names: a signal to authhost is not stopped (killed: no exit status).
    {"kill_authhost", -1, ""},
};

class WithoutNamespaces : public testing::TestWithParam<FallbackCase> {};

TEST_P(WithoutNamespaces, TheReportSaysWhatIsNotIsolatedAndTheRestHolds) {
    const FallbackCase &c = GetParam();
    if (AUTHHOST_EMULATED) {
        GTEST_SKIP() << kEmulatorReason;
    }
    if (underValgrind()) {
        GTEST_SKIP() << kValgrindReason;
    }
    if (qelvux::test::process_runner::run("/bin/sh", {"-c", "unshare -U --map-current-user true"},
                                          "")
            .exitCode != 0) {
        GTEST_SKIP() << "no unprivileged user namespace to forbid namespaces in";
    }
    Bait bait;
    Result result = qelvux::test::process_runner::run(
        "/bin/sh",
        {"-c",
         "exec unshare -U --map-current-user sh -c 'echo 0 > /proc/sys/user/max_user_namespaces "
         "&& exec \"$0\" --plugin \"$1\" --timeout 5' \"$0\" \"$1\"",
         authhostPath(), hostilePath(c.act)},
        "");
    std::string all = result.out + result.err;
    EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
    EXPECT_NE(all.find(c.said), std::string::npos) << describe(result);
    if (c.exitCode != -1) {
        EXPECT_NE(all.find("isolation   not isolated from authhost: it can signal authhost and "
                           "reach the network (no namespaces: "),
                  std::string::npos)
            << describe(result);
    }
    if (fileExists(bait.mark)) {
        pid_t left = static_cast<pid_t>(strtol(readFile(bait.mark).c_str(), nullptr, 10));
        ASSERT_GT(left, 1);
        EXPECT_EQ(kill(left, 0), -1) << "process " << left << " is still running";
        if (kill(left, 0) == 0) {
            kill(left, SIGKILL);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sandbox, WithoutNamespaces, testing::ValuesIn(kFallbackCases),
                         [](const testing::TestParamInfo<FallbackCase> &row) {
                             return std::string(row.param.act);
                         });

// The library's process in a process group of its own is still waited for, and it runs under
// the limits the report names: no core file, the CPU limit of the timeout and 5 s, 8 GiB of
// address space (none in a sanitizer build, whose runtime reserves terabytes).
TEST(Sandbox, TheLibrarysProcessRunsUnderItsLimitsWhereverItsGroup) {
    if (underValgrind()) {
        GTEST_SKIP() << kValgrindReason;
    }
    std::string limits = scratchPath("hostile-limits");
    setenv("HOSTILE_LIMITS", limits.c_str(), 1);
    Result result =
        runAuthhost({"--plugin", hostilePath("own_group_and_limits"), "--timeout", "7"});
    unsetenv("HOSTILE_LIMITS");
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    std::string seen = readFile(limits);
    auto row = [&seen](const std::string &name) {
        size_t at = seen.find(name);
        return at == std::string::npos ? std::string() : seen.substr(at, seen.find('\n', at) - at);
    };
    EXPECT_NE(row("Max core file size").find(" 0                    0 "), std::string::npos)
        << seen;
    EXPECT_NE(row("Max cpu time").find(" 12                   12 "), std::string::npos) << seen;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // qemu-user keeps an address-space limit to itself: the emulator needs the room.
    if (!AUTHHOST_EMULATED) {
        EXPECT_NE(row("Max address space").find(" 8589934592"), std::string::npos) << seen;
    }
#endif
}

}  // namespace
