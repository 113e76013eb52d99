// SPDX-License-Identifier: Apache-2.0
// core_files_posix.cpp - a size limit of 0 for core files, and on Linux a process that is not
// dumpable: no core even where a pipe handler (systemd-coredump) ignores the limit, and no
// ptrace or /proc/PID/mem for the same user.
#include <sys/resource.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include "platform/core_files.h"

namespace qelvux::authhost {

void keepSecretsOutOfCoreFiles() {
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
#if defined(__linux__)
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

}  // namespace qelvux::authhost
