// SPDX-License-Identifier: Apache-2.0
// library_sandbox_linux.cpp - the keeper is cloned straight into its namespaces, so it is the
// first process of its PID namespace: when it ends, the kernel ends everything the library
// started there. The library's process is its child, not the first process, so that its
// signals, abort() among them, act as in any process.
#include "child/library_sandbox.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace qelvux::authhost {
namespace {

constexpr char kSessionPart[] = "own session, no terminal";
constexpr char kNamespacesPart[] = "new user, PID, network and mount namespaces";
constexpr char kLimitsPart[] = "no capabilities, core dumps off, CPU and address space limited";

// The pids of this thread's children; empty when the kernel does not list them.
std::vector<pid_t> childrenOfThisProcess() {
    std::vector<pid_t> pids;
    int list = open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC);
    if (list < 0) {
        return pids;
    }
    // Numbers and blanks: 4096 children at most are ended in one round.
    static char text[4096 * 8];
    ssize_t size = read(list, text, sizeof text - 1);
    close(list);
    text[size > 0 ? size : 0] = '\0';
    for (char *at = text;;) {
        char *end = nullptr;
        long pid = strtol(at, &end, 10);
        if (end == at || pid <= 0) {
            break;
        }
        pids.push_back(static_cast<pid_t>(pid));
        at = end;
    }
    return pids;
}

void reapFinished() {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// Kills and reaps every child, and the children that come to this reaper as their parents die.
int endEveryChild() {
    reapFinished();
    int ended = 0;
    // A child that forks as fast as it is killed gives a new list each round; the rounds are few
    // because each kill is final.
    for (int round = 0; round < 64; ++round) {
        std::vector<pid_t> pids = childrenOfThisProcess();
        if (pids.empty()) {
            break;
        }
        for (pid_t pid : pids) {
            kill(pid, SIGKILL);
        }
        for (pid_t pid : pids) {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            ++ended;
        }
    }
    return ended;
}

bool dropCapabilities() {
    for (int capability = 0; capability <= 63; ++capability) {
        (void)prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
    }
    (void)prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return false;
    }
    struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    struct __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capset, &header, data) != 0) {
        return false;
    }
    struct __user_cap_data_struct seen[2] = {};
    return syscall(SYS_capget, &header, seen) == 0 && seen[0].effective == 0 &&
           seen[0].permitted == 0 && seen[1].effective == 0 && seen[1].permitted == 0;
}

bool setLimit(int resource, rlim_t value) {
    struct rlimit limit = {value, value};
    struct rlimit current;
    if (getrlimit(resource, &current) == 0 && current.rlim_max != RLIM_INFINITY &&
        current.rlim_max < value) {
        return true;  // already tighter
    }
    return setrlimit(resource, &limit) == 0;
}

// The first process of a PID namespace is 1 in it, and the keeper's other namespaces came with
// that one. Only there may it mount or signal every process: anywhere else both would reach the
// machine's own.
bool firstOfItsNamespace() {
    return getpid() == 1;
}

}  // namespace

void prepareForKeeper() {
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
}

pid_t startKeeper(SandboxFacts *facts) {
    const long flags = CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET | CLONE_NEWNS;
    // A fork into the namespaces: no new stack, the child goes on from here as fork's does.
    long pid = syscall(SYS_clone, flags | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
    if (pid >= 0) {
        facts->namespaces = true;
        facts->inForce = std::string(kSessionPart) + "; " + kNamespacesPart + "; " + kLimitsPart;
        facts->notIsolated.clear();
        return static_cast<pid_t>(pid);
    }
    std::string why = strerror(errno);
    pid = fork();
    if (pid >= 0) {
        facts->namespaces = false;
        facts->inForce = std::string(kSessionPart) + "; " + kLimitsPart;
        facts->notIsolated = "it can signal authhost and reach the network (no namespaces: " + why +
                             "); what it starts is ended when it ends";
    }
    return static_cast<pid_t>(pid);
}

// The user is not mapped into the namespace (it shows as the overflow user there): writing the
// map needs the keeper dumpable, and it holds the secret. Files are still checked against the
// real user.
bool enterKeeper(const SandboxFacts &facts) {
    // No controlling terminal from here on: /dev/tty cannot be opened, TIOCSTI is refused, and
    // no process below can take the terminal back, for only a session leader can.
    if (setsid() < 0) {
        return false;
    }
    if (!facts.namespaces) {
        prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
        return true;
    }
    if (!firstOfItsNamespace()) {
        return false;
    }
    // The terminals other sessions hold are not there to open by name. The kernel ignores the
    // source and type of a propagation change; named all the same, as checkers read them.
    if (mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0) {
        return false;
    }
    (void)mount("none", "/dev/pts", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=4k,mode=0");
    return true;
}

bool sealLibraryProcess(int timeoutSeconds) {
    if (!dropCapabilities()) {
        return false;
    }
    rlim_t cpuSeconds = static_cast<rlim_t>(timeoutSeconds) + 5;
    bool ok = setLimit(RLIMIT_CORE, 0) && setLimit(RLIMIT_CPU, cpuSeconds);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The sanitizers reserve terabytes of address space; a build with them has no such limit.
    ok = ok && setLimit(RLIMIT_AS, rlim_t{8} << 30);
#endif
    return ok;
}

KeeperReport keepLibraryProcess(pid_t library, bool inPidNamespace) {
    KeeperReport report;
    for (;;) {
        int status = 0;
        pid_t waited = waitpid(-1, &status, 0);
        if (waited == library) {
            report.waitStatus = status;
            break;
        }
        if (waited < 0 && errno != EINTR) {
            break;
        }
    }
    if (!inPidNamespace || !firstOfItsNamespace()) {
        report.endedProcesses = endEveryChild();
        return report;
    }
    reapFinished();
    // The first process of the namespace signals every other one in it, and nothing outside.
    if (kill(-1, SIGKILL) == 0) {
        for (;;) {
            pid_t waited = waitpid(-1, nullptr, 0);
            if (waited > 0) {
                ++report.endedProcesses;
            } else if (errno != EINTR) {
                break;
            }
        }
    }
    return report;
}

int endOrphans() {
    return endEveryChild();
}

}  // namespace qelvux::authhost
