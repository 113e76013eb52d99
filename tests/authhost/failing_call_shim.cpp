// SPDX-License-Identifier: Apache-2.0
// failing_call_shim.cpp - preloaded into authhost by failing_calls_test.cpp: makes the Nth call of
// a named system call fail with a given errno, where nothing outside the process could make it
// fail. AUTHHOST_TEST_FAIL_CALL names the calls (comma-separated): pipe, socketpair, fork, clone
// (of the keeper, through syscall), write (to a socket: the records), recvmsg, read (of a pipe
// other than standard input), waitpid, poll, memfd_create, setsid (the keeper's), dup2.
// AUTHHOST_TEST_FAIL_NTH is the first call that fails, AUTHHOST_TEST_FAIL_EVERY (0: only that one)
// how many calls later the next does; AUTHHOST_TEST_FAIL_ERRNO the error, by name;
// AUTHHOST_TEST_FAIL_PARTIAL=1 makes a write take half of its bytes instead of failing. Each
// process counts its own calls from 0; each one started appends its pid to AUTHHOST_TEST_MARK, so
// the test can see that none is left.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum Call {
    kPipe,
    kSocketpair,
    kFork,
    kClone,
    kWrite,
    kRecvmsg,
    kRead,
    kWaitpid,
    kPoll,
    kMemfd,
    kSetsid,
    kDup2
};

constexpr const char *kCallNames[] = {"pipe",  "socketpair",   "fork",   "clone",
                                      "write", "recvmsg",      "read",   "waitpid",
                                      "poll",  "memfd_create", "setsid", "dup2"};
constexpr int kCallCount = sizeof kCallNames / sizeof kCallNames[0];

struct ErrnoName {
    const char *name;
    int value;
};

constexpr ErrnoName kErrnoNames[] = {{"EINTR", EINTR},   {"EAGAIN", EAGAIN}, {"EMFILE", EMFILE},
                                     {"ENFILE", ENFILE}, {"ENOMEM", ENOMEM}, {"EPERM", EPERM},
                                     {"ECHILD", ECHILD}, {"EPIPE", EPIPE},   {"ENOSYS", ENOSYS},
                                     {"EBADF", EBADF}};

long g_calls[kCallCount];

void *next(const char *name) {
    return dlsym(RTLD_NEXT, name);
}

long number(const char *variable, long otherwise) {
    const char *text = getenv(variable);
    return text != nullptr && *text != '\0' ? strtol(text, nullptr, 10) : otherwise;
}

bool named(Call call) {
    const char *list = getenv("AUTHHOST_TEST_FAIL_CALL");
    size_t length = strlen(kCallNames[call]);
    for (const char *at = list; at != nullptr && *at != '\0';) {
        const char *comma = strchr(at, ',');
        size_t size = comma != nullptr ? static_cast<size_t>(comma - at) : strlen(at);
        if (size == length && strncmp(at, kCallNames[call], length) == 0) {
            return true;
        }
        at = comma != nullptr ? comma + 1 : nullptr;
    }
    return false;
}

// True when this call is to fail.
bool failsNow(Call call) {
    if (!named(call)) {
        return false;
    }
    long count = ++g_calls[call];
    long nth = number("AUTHHOST_TEST_FAIL_NTH", 1);
    long every = number("AUTHHOST_TEST_FAIL_EVERY", 0);
    return count == nth || (every > 0 && count > nth && (count - nth) % every == 0);
}

int injectedErrno() {
    const char *name = getenv("AUTHHOST_TEST_FAIL_ERRNO");
    for (const ErrnoName &known : kErrnoNames) {
        if (name != nullptr && strcmp(name, known.name) == 0) {
            return known.value;
        }
    }
    return EIO;
}

// In a new process: its own count, and its pid where the test looks for processes left.
void started() {
    for (long &count : g_calls) {
        count = 0;
    }
    const char *mark = getenv("AUTHHOST_TEST_MARK");
    if (mark == nullptr) {
        return;
    }
    // As the test's /proc names it: inside a PID namespace getpid() is another number.
    char self[32] = {};
    long pid = readlink("/proc/self", self, sizeof self - 1) > 0 ? strtol(self, nullptr, 10)
                                                                 : static_cast<long>(getpid());
    char line[32];
    int length = snprintf(line, sizeof line, "%ld\n", pid);
    int fd = open(mark, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        (void)!syscall(SYS_write, fd, line, static_cast<size_t>(length));
        close(fd);
    }
}

bool isKind(int fd, mode_t kind) {
    struct stat status;
    return fstat(fd, &status) == 0 && (status.st_mode & S_IFMT) == kind;
}

}  // namespace

extern "C" int pipe(int ends[2]) {
    if (failsNow(kPipe)) {
        errno = injectedErrno();
        return -1;
    }
    return reinterpret_cast<int (*)(int *)>(next("pipe"))(ends);
}

extern "C" int socketpair(int domain, int type, int protocol, int ends[2]) {
    if (failsNow(kSocketpair)) {
        errno = injectedErrno();
        return -1;
    }
    return reinterpret_cast<int (*)(int, int, int, int *)>(next("socketpair"))(domain, type,
                                                                               protocol, ends);
}

extern "C" pid_t fork() {
    if (failsNow(kFork)) {
        errno = injectedErrno();
        return -1;
    }
    pid_t pid = reinterpret_cast<pid_t (*)()>(next("fork"))();
    if (pid == 0) {
        started();
    }
    return pid;
}

// The keeper is cloned into its namespaces through syscall(SYS_clone, ...), which this forwards
// with every argument register as it came.
extern "C" long syscall(long call, ...) {
    va_list list;
    va_start(list, call);
    long a[6];
    for (long &argument : a) {
        argument = va_arg(list, long);
    }
    va_end(list);
    if (call == SYS_clone && failsNow(kClone)) {
        errno = injectedErrno();
        return -1;
    }
    using Syscall = long (*)(long, ...);
    long result =
        reinterpret_cast<Syscall>(next("syscall"))(call, a[0], a[1], a[2], a[3], a[4], a[5]);
    if (call == SYS_clone && result == 0) {
        started();
    }
    return result;
}

extern "C" ssize_t write(int fd, const void *bytes, size_t size) {
    using Write = ssize_t (*)(int, const void *, size_t);
    auto real = reinterpret_cast<Write>(next("write"));
    if (isKind(fd, S_IFSOCK) && failsNow(kWrite)) {
        if (number("AUTHHOST_TEST_FAIL_PARTIAL", 0) != 0) {
            return real(fd, bytes, size > 1 ? size / 2 : size);
        }
        errno = injectedErrno();
        return -1;
    }
    return real(fd, bytes, size);
}

extern "C" ssize_t recvmsg(int fd, struct msghdr *message, int flags) {
    if (failsNow(kRecvmsg)) {
        errno = injectedErrno();
        return -1;
    }
    return reinterpret_cast<ssize_t (*)(int, struct msghdr *, int)>(next("recvmsg"))(fd, message,
                                                                                     flags);
}

extern "C" ssize_t read(int fd, void *bytes, size_t size) {
    if (fd > STDIN_FILENO && isKind(fd, S_IFIFO) && failsNow(kRead)) {
        errno = injectedErrno();
        return -1;
    }
    return reinterpret_cast<ssize_t (*)(int, void *, size_t)>(next("read"))(fd, bytes, size);
}

extern "C" pid_t waitpid(pid_t pid, int *status, int options) {
    if (failsNow(kWaitpid)) {
        errno = injectedErrno();
        return -1;
    }
    return reinterpret_cast<pid_t (*)(pid_t, int *, int)>(next("waitpid"))(pid, status, options);
}

extern "C" int poll(struct pollfd *fds, nfds_t count, int timeout) {
    if (failsNow(kPoll)) {
        errno = injectedErrno();
        return -1;
    }
    return reinterpret_cast<int (*)(struct pollfd *, nfds_t, int)>(next("poll"))(fds, count,
                                                                                 timeout);
}

extern "C" int memfd_create(const char *name, unsigned int flags) {
    if (failsNow(kMemfd)) {
        errno = injectedErrno();
        return -1;
    }
    return reinterpret_cast<int (*)(const char *, unsigned int)>(next("memfd_create"))(name, flags);
}

extern "C" pid_t setsid() {
    if (failsNow(kSetsid)) {
        errno = injectedErrno();
        return -1;
    }
    return reinterpret_cast<pid_t (*)()>(next("setsid"))();
}

extern "C" int dup2(int from, int to) {
    if (failsNow(kDup2)) {
        errno = injectedErrno();
        return -1;
    }
    return reinterpret_cast<int (*)(int, int)>(next("dup2"))(from, to);
}
