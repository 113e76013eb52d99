// SPDX-License-Identifier: Apache-2.0
// slow_call_shim.cpp - preloaded into authhost by the hostile-environment tests: holds one call
// long enough for a signal or a stop to land inside it, and says when it is there by writing
// the caller's process ID to a mark file. AUTHHOST_TEST_SLOW_CALL names the call: "rename" (of
// a temporary token file) or "dlopen" (of the plug-in, in the library's process);
// AUTHHOST_TEST_SLOW_MS how long; AUTHHOST_TEST_MARK the mark file.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

namespace {

bool slowed(const char *call) {
    const char *wanted = getenv("AUTHHOST_TEST_SLOW_CALL");
    return wanted != nullptr && strcmp(wanted, call) == 0;
}

void markAndWait() {
    const char *mark = getenv("AUTHHOST_TEST_MARK");
    if (mark != nullptr) {
        // Written under another name and renamed, so the test never reads half of it.
        char partial[4096];
        snprintf(partial, sizeof partial, "%s.partial", mark);
        int fd = open(partial, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            char pid[32];
            // /proc/self as authhost's /proc names it: in the library's PID namespace getpid()
            // is not the number the test can look for.
            char self[32] = {};
            long outer = readlink("/proc/self", self, sizeof self - 1) > 0
                             ? strtol(self, nullptr, 10)
                             : static_cast<long>(getpid());
            int length = snprintf(pid, sizeof pid, "%ld\n", outer);
            ssize_t written = write(fd, pid, static_cast<size_t>(length));
            close(fd);
            using Rename = int (*)(const char *, const char *);
            auto realRename = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
            if (written == length && realRename != nullptr) {
                realRename(partial, mark);
            }
        }
    }
    const char *ms = getenv("AUTHHOST_TEST_SLOW_MS");
    long milliseconds = ms != nullptr ? strtol(ms, nullptr, 10) : 1000;
    struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

}  // namespace

extern "C" int rename(const char *from, const char *to) {
    using Rename = int (*)(const char *, const char *);
    auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    if (slowed("rename") && strstr(from, ".authhost-token-") != nullptr) {
        markAndWait();
    }
    return real(from, to);
}

extern "C" void *dlopen(const char *file, int mode) {
    using Open = void *(*)(const char *, int);
    auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    if (slowed("dlopen") && file != nullptr && strncmp(file, "/proc/self/fd/", 14) == 0) {
        markAndWait();
    }
    return real(file, mode);
}
