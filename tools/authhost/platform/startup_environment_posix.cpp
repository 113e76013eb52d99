// SPDX-License-Identifier: Apache-2.0
// startup_environment_posix.cpp - closed standard descriptors get /dev/null, so that no file
// authhost opens takes their numbers (the child's dup2 onto 1 would then replace the plug-in's
// descriptor, and a closed standard input would read the plug-in file as a password); SIGCHLD
// back to its default, since an ignored one reaps the child before waitpid can see it; SIGXFSZ
// ignored, so a file-size limit makes the --out write fail with EFBIG instead of killing authhost
// with a partial token on disk.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/startup_environment.h"

namespace qelvux::authhost {

void normaliseStartupEnvironment() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        // Opened the other way round, so the number is taken and still behaves as closed: a
        // read of standard input or a write of the report fails with EBADF as before, and a
        // report that cannot be written is still said to be so (exit 4).
        int opened = open("/dev/null", descriptor == 0 ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != descriptor) {
            static_cast<void>(dup2(opened, descriptor));
            close(opened);
        }
    }
    static_cast<void>(signal(SIGCHLD, SIG_DFL));
    static_cast<void>(signal(SIGXFSZ, SIG_IGN));
}

}  // namespace qelvux::authhost
