// SPDX-License-Identifier: Apache-2.0
// library_process_posix.cpp - a keeper process (library_sandbox.h) forks the library's process,
// which runs the connection with its standard output and error on pipes of their own and its
// records on a socket; the parent reads all three until the keeper is gone or the time is up.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include "child/library_process.h"
#include "child/library_sandbox.h"
#include "child/record_sender.h"
#include "platform/end_signals.h"
#include "platform/running_clock.h"

namespace qelvux::authhost {
namespace {

bool writeAll(int descriptor, const unsigned char *bytes, size_t size) {
    while (size > 0) {
        ssize_t written = write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool deliverToPipe(void *context, const SecretBytes &records) {
    return writeAll(*static_cast<int *>(context), records.data(), records.size());
}

// What authhost's own code does before the library is loaded; its failure is authhost's.
constexpr const char *kStartSteps[] = {
    "fork", "the keeper's session or mounts", "the library's standard streams",
    "the library's capabilities and limits", "the record socket"};
enum StartStep : int32_t { kFork, kKeeperSetup, kStreams, kSeal, kRecordSocket };

struct StartFailure {
    int32_t error;
    int32_t step;
};

// In the library's process, before the library is loaded: tells the keeper, which tells authhost.
[[noreturn]] void failStart(int setupFd, StartStep step) {
    StartFailure failure = {errno != 0 ? errno : -1, step};
    (void)!write(setupFd, &failure, sizeof failure);
    _exit(125);
}

// Returns when the connection is done.
void runChild(const ConnectionRequest &request, const SecretBytes &secret, int reportFd, int outFd,
              int errFd, int setupFd, pid_t parent, int timeoutSeconds) {
#if defined(__linux__)
    // Should the keeper be killed, the library's process goes with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (getppid() != parent) {
        _exit(125);
    }
    // The library gets no terminal to read and no output of authhost's to write on.
    int nothing = open("/dev/null", O_RDONLY);
    if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) {
        failStart(setupFd, kStreams);
    }
    close(nothing);
    close(outFd);
    close(errFd);
    // A write of authhost's that failed before the fork (a full disk) is not the child's: its
    // error flag and what it left in the buffer go, or the child's own exit would report them.
    __fpurge(stdout);
    clearerr(stdout);
    // The dispositions authhost was started with, not the ones it uses while it waits.
    releaseEndSignals();
    stopRunningClock();
    // The library's crash is the library's: no handler of authhost's stands in its way.
    for (int signalNumber : {SIGINT, SIGTERM, SIGPIPE, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        (void)signal(signalNumber, SIG_DFL);
    }
    const unsigned char hello = kRecordsHello;
    if (!sealLibraryProcess(timeoutSeconds)) {
        failStart(setupFd, kSeal);
    }
    if (!writeAll(reportFd, &hello, 1)) {
        failStart(setupFd, kRecordSocket);
    }
    // Nothing of it is left for the library to write on.
    close(setupFd);
    int fd = reportFd;
    runConnection(request, secret, RecordSink{deliverToPipe, &fd});
    close(reportFd);
}

struct KeeperEnds {
    int records = -1;
    int out = -1;
    int err = -1;
    int status = -1;  // the keeper's report to authhost
};

// The keeper: returns only in the library's process, when the connection is done.
void runKeeper(const ConnectionRequest &request, const SecretBytes &secret, const KeeperEnds &ends,
               const SandboxFacts &facts, pid_t authhost, int timeoutSeconds) {
#if defined(__linux__)
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    // Outside a PID namespace the parent must still be authhost; inside, it is not visible.
    if (!facts.namespaces && getppid() != authhost) {
        _exit(125);
    }
    KeeperReport report;
    int setup[2] = {-1, -1};
    if (!enterKeeper(facts) || pipe2(setup, O_CLOEXEC) != 0) {
        // authhost's failure, not the library's: said as such, not as an exit status.
        report.startError = errno;
        report.startStep = kKeeperSetup;
        (void)!write(ends.status, &report, sizeof report);
        _exit(0);
    }
    pid_t keeper = getpid();
    pid_t library = fork();
    int forkError = errno;
    if (library == 0) {
        close(ends.status);
        close(setup[0]);
        runChild(request, secret, ends.records, ends.out, ends.err, setup[1], keeper,
                 timeoutSeconds);
        return;
    }
    close(ends.records);
    close(ends.out);
    close(ends.err);
    close(setup[1]);
    if (library < 0) {
        report.startError = forkError;
        report.startStep = kFork;
    } else {
        report = keepLibraryProcess(library, facts.namespaces);
        // Read once the library's process is gone: the pipe holds all it will ever hold.
        StartFailure failure;
        if (read(setup[0], &failure, sizeof failure) == static_cast<ssize_t>(sizeof failure)) {
            report.startError = failure.error;
            report.startStep = failure.step;
        }
    }
    close(setup[0]);
    (void)!write(ends.status, &report, sizeof report);
    _exit(0);
}

struct Stream {
    int fd = -1;
    CapturedOutput *captured = nullptr;  // null: the records
    SenderCheck *senders = nullptr;      // the records only
};

void closeStream(Stream *stream) {
    if (stream->fd >= 0) {
        close(stream->fd);
        stream->fd = -1;
    }
}

void readFrom(Stream *stream, ReportAssembly *assembly) {
    unsigned char chunk[16384];
    pid_t sender = 0;
    ssize_t count = stream->captured == nullptr
                        ? receiveRecords(stream->fd, chunk, sizeof chunk, &sender)
                        : read(stream->fd, chunk, sizeof chunk);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (count <= 0) {
        closeStream(stream);
        return;
    }
    size_t size = static_cast<size_t>(count);
    if (stream->captured == nullptr) {
        size_t start = 0;
        size_t believed = believedRecords(stream->senders, sender, chunk, size, &start);
        feedRecords(assembly, chunk + start, believed);
        // The records carry the token.
        wipeMemory(chunk, size);
        return;
    }
    keepCaptured(stream->captured, chunk, size);
}

// What is in the pipe now, not what may come: bounded, so a flooding library cannot hold an
// interrupted authhost.
void readPendingRecords(Stream *stream, ReportAssembly *assembly) {
    for (int reads = 0; stream->fd >= 0 && reads < 64; ++reads) {
        struct pollfd polled = {stream->fd, POLLIN, 0};
        if (poll(&polled, 1, 0) <= 0) {
            return;
        }
        readFrom(stream, assembly);
    }
}

void setEnd(RunReport *report, int status) {
    if (WIFEXITED(status)) {
        report->processEnd = ProcessEnd::kExited;
        report->processValue = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        report->processEnd = ProcessEnd::kSignalled;
        report->processValue = WTERMSIG(status);
    }
}

void closeAll(int (*ends)[2], int count) {
    for (int i = 0; i < count; ++i) {
        for (int side = 0; side < 2; ++side) {
            if (ends[i][side] >= 0) {
                close(ends[i][side]);
                ends[i][side] = -1;
            }
        }
    }
}

void waitForEnd(pid_t child, int *status) {
    while (waitpid(child, status, 0) < 0 && errno == EINTR) {
    }
}

// How the library's process ended, as its keeper saw it; the keeper's own end when it could
// not say (it was killed, or could not start the library's process).
void takeKeeperReport(int statusFd, int keeperStatus, RunReport *report) {
    KeeperReport kept;
    ssize_t count = read(statusFd, &kept, sizeof kept);
    if (count == static_cast<ssize_t>(sizeof kept) && kept.startError != 0) {
        report->processEnd = ProcessEnd::kNotStarted;
        size_t step = static_cast<size_t>(kept.startStep);
        report->processError =
            std::string(step < sizeof kStartSteps / sizeof kStartSteps[0] ? kStartSteps[step]
                                                                          : "a step") +
            ": " + (kept.startError > 0 ? strerror(kept.startError) : "failed");
    } else if (count == static_cast<ssize_t>(sizeof kept)) {
        setEnd(report, kept.waitStatus);
        report->endedProcesses += kept.endedProcesses;
    } else {
        setEnd(report, keeperStatus);
    }
}

void noteForeignRecords(const SenderCheck &senders, RunReport *report) {
    if (senders.foreignBytes == 0) {
        return;
    }
    report->faults.insert(report->faults.begin(),
                          std::to_string(senders.foreignBytes) +
                              " bytes of records came from another process (pid " +
                              std::to_string(senders.foreignSender) +
                              ") than the library's own, and were not believed");
}

}  // namespace

bool runWatchedConnection(const ConnectionRequest &request, const SecretBytes &secret,
                          int timeoutSeconds, ReportAssembly *assembly) {
    RunReport &report = *assembly->report;
    report.timeoutSeconds = timeoutSeconds;
    // 0: the records, 1: standard output, 2: standard error, 3: the keeper's report.
    int ends[4][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
    bool opened = openRecordChannel(ends[0]);
    for (int i = 1; opened && i < 4; ++i) {
        opened = pipe(ends[i]) == 0;
    }
    if (!opened) {
        report.processEnd = ProcessEnd::kNotStarted;
        report.processError = strerror(errno);
        closeAll(ends, 4);
        return true;
    }
    // Whatever is still buffered is authhost's, and must not come out of the child too.
    fflush(stdout);
    fflush(stderr);
    prepareForKeeper();
    // Before the fork, so no signal falls between it and the handlers.
    holdEndSignals();
    RunningClock clock;
    startRunningClock(&clock);
    pid_t parent = getpid();
    SandboxFacts facts;
    pid_t child = startKeeper(&facts);
    if (child == 0) {
        for (auto &pair : ends) {
            close(pair[0]);
        }
        KeeperEnds keeperEnds{ends[0][1], ends[1][1], ends[2][1], ends[3][1]};
        runKeeper(request, secret, keeperEnds, facts, parent, timeoutSeconds);
        return false;
    }
    for (auto &pair : ends) {
        close(pair[1]);
        pair[1] = -1;
    }
    if (child < 0) {
        report.processEnd = ProcessEnd::kNotStarted;
        report.processError = strerror(errno);
        stopRunningClock();
        releaseEndSignals();
        closeAll(ends, 4);
        return true;
    }
    report.connectionStarted = true;
    report.isolation = facts.inForce;
    report.notIsolated = facts.notIsolated;
    SenderCheck senders;
    Stream streams[3];
    streams[0].fd = ends[0][0];
    streams[0].senders = &senders;
    streams[1].fd = ends[1][0];
    streams[1].captured = &report.libraryOut;
    streams[2].fd = ends[2][0];
    streams[2].captured = &report.libraryErr;
    for (Stream &stream : streams) {
        fcntl(stream.fd, F_SETFL, fcntl(stream.fd, F_GETFL) | O_NONBLOCK);
    }

    const int64_t allowed = int64_t{timeoutSeconds} * 1000;
    bool reaped = false;
    int status = 0;
    for (;;) {
        if (!reaped) {
            pid_t waited = waitpid(child, &status, WNOHANG);
            if (waited == child) {
                reaped = true;
                // What the keeper left, outside a PID namespace, cannot keep the pipes full.
                report.endedProcesses += endOrphans();
            } else if (waited < 0 && errno == ECHILD) {
                // Reaped elsewhere: it is gone, and how it ended is not known.
                reaped = true;
                report.watchError = std::string("waitpid: ") + strerror(ECHILD);
            }
        }
        if (heldEndSignal() != 0) {
            report.interruptedBy = heldEndSignal();
            // The records already sent say which step the library's process is in.
            readPendingRecords(&streams[0], assembly);
            break;
        }
        struct pollfd polled[3];
        Stream *polledStream[3];
        nfds_t count = 0;
        for (Stream &stream : streams) {
            if (stream.fd >= 0) {
                polled[count] = {stream.fd, POLLIN, 0};
                polledStream[count++] = &stream;
            }
        }
        if (reaped && count == 0) {
            break;
        }
        // The time limit holds until the last byte is read, not only while the keeper lives.
        int64_t remaining = allowed - runningMilliseconds(&clock);
        if (remaining <= 0) {
            if (!reaped) {
                kill(child, SIGKILL);
                waitForEnd(child, &status);
                reaped = true;
                report.processEnd = ProcessEnd::kTimedOut;
                report.endedProcesses += endOrphans();
            }
            break;
        }
        // A grandchild may hold the pipes open: once the child is gone, what is there is read
        // and no more is waited for.
        int wait =
            reaped ? 0 : (count == 0 ? 1 : static_cast<int>(remaining < 20 ? remaining : 20));
        int ready = poll(polled, count, wait);
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (reaped && ready <= 0) {
            break;
        }
        for (nfds_t i = 0; i < count && ready > 0; ++i) {
            if (polled[i].revents != 0) {
                readFrom(polledStream[i], assembly);
            }
        }
    }
    stopRunningClock();
    if (!reaped) {
        kill(child, SIGKILL);
        waitForEnd(child, &status);
        report.endedProcesses += endOrphans();
    }
    releaseEndSignals();
    if (report.processEnd != ProcessEnd::kTimedOut && report.watchError.empty()) {
        takeKeeperReport(ends[3][0], status, &report);
    }
    noteForeignRecords(senders, &report);
    for (Stream &stream : streams) {
        closeStream(&stream);
    }
    close(ends[3][0]);
    return true;
}

}  // namespace qelvux::authhost
