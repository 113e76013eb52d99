// SPDX-License-Identifier: Apache-2.0
// report_recorder.cpp - writes the report stream of one connection to a file, as the library's
// process writes it on the pipe: report_fuzzer's seeds, recorded at build time from the real
// plug-in and from each broken library.
//   report_recorder OUT LIBRARY password|api-key|access-token USER SECRET [TARGET [mutual]]
// The connection runs in a child, as under authhost: a library that crashes, exits or hangs
// leaves the records written before it did, and a hang ends after kSeconds.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "child/connection_run.h"
#include "host_interface.h"
#include "secret/secret_bytes.h"

namespace {

using namespace qelvux::authhost;

constexpr int kSeconds = 3;
constexpr long kTickNanoseconds = 10L * 1000 * 1000;

bool writeRecords(void *context, const SecretBytes &records) {
    int fd = *static_cast<int *>(context);
    const unsigned char *bytes = records.data();
    size_t size = records.size();
    while (size > 0) {
        ssize_t written = write(fd, bytes, size);
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool kindOf(const char *name, uint32_t *kind) {
    const struct {
        const char *name;
        uint32_t kind;
    } kinds[] = {{"password", CRED_KIND_USERID_PASSWORD},
                 {"api-key", CRED_KIND_API_KEY},
                 {"access-token", CRED_KIND_ACCESS_TOKEN}};
    for (const auto &row : kinds) {
        if (strcmp(name, row.name) == 0) {
            *kind = row.kind;
            return true;
        }
    }
    return false;
}

// True when the child ended within the time.
bool awaitChild(pid_t child) {
    for (int tick = 0; tick < kSeconds * 100; ++tick) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            return true;
        }
        struct timespec pause = {0, kTickNanoseconds};
        nanosleep(&pause, nullptr);
    }
    kill(child, SIGKILL);
    int status = 0;
    (void)waitpid(child, &status, 0);
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    ConnectionRequest request;
    if (argc < 6 || argc > 8 || !kindOf(argv[3], &request.kind) ||
        (argc == 8 && strcmp(argv[7], "mutual") != 0)) {
        (void)fprintf(stderr,
                      "usage: report_recorder OUT LIBRARY password|api-key|access-token USER "
                      "SECRET [TARGET [mutual]]\n");
        return 2;
    }
    request.loadPath = argv[2];
    request.pluginPath = argv[2];
    request.user = argv[4];
    request.hasTarget = argc >= 7;
    request.target = argc >= 7 ? argv[6] : "";
    request.mutual = argc == 8;
    SecretBytes secret(argv[5], strlen(argv[5]));

    int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        (void)fprintf(stderr, "report_recorder: %s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    pid_t child = fork();
    if (child < 0) {
        (void)fprintf(stderr, "report_recorder: fork: %s\n", strerror(errno));
        return 1;
    }
    if (child == 0) {
        // What the library prints is not the recording's.
        int nothing = open("/dev/null", O_RDWR);
        if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(nothing, 1) < 0 || dup2(nothing, 2) < 0) {
            _exit(125);
        }
        runConnection(request, secret, RecordSink{writeRecords, &fd});
        _exit(0);
    }
    bool ended = awaitChild(child);
    close(fd);
    if (!ended) {
        (void)fprintf(stderr,
                      "report_recorder: %s still ran after %d s; its records so far "
                      "are kept\n",
                      argv[2], kSeconds);
    }
    return 0;
}
