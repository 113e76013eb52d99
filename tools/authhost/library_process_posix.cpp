// SPDX-License-Identifier: Apache-2.0
// library_process_posix.cpp - a fork runs the connection, its standard output and error on
// pipes of their own and its records on a third; the parent reads all three until the child is
// gone or its time is up.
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

#include "end_signals.h"
#include "library_process.h"
#include "running_clock.h"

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

// Returns when the connection is done.
void runChild(const ConnectionRequest &request, const SecretBytes &secret, int reportFd, int outFd,
              int errFd, pid_t parent) {
#if defined(__linux__)
    // Should authhost itself be killed, the library's process goes with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (getppid() != parent) {
        _exit(125);
    }
    // The library gets no terminal to read and no output of authhost's to write on.
    int nothing = open("/dev/null", O_RDONLY);
    if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) {
        _exit(125);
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
    int fd = reportFd;
    runConnection(request, secret, RecordSink{deliverToPipe, &fd});
    close(reportFd);
}

struct Stream {
    int fd = -1;
    CapturedOutput *captured = nullptr;  // null: the records
};

void closeStream(Stream *stream) {
    if (stream->fd >= 0) {
        close(stream->fd);
        stream->fd = -1;
    }
}

void readFrom(Stream *stream, ReportAssembly *assembly) {
    unsigned char chunk[16384];
    ssize_t count = read(stream->fd, chunk, sizeof chunk);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (count <= 0) {
        closeStream(stream);
        return;
    }
    size_t size = static_cast<size_t>(count);
    if (stream->captured == nullptr) {
        feedRecords(assembly, chunk, size);
        // The records carry the token.
        wipeMemory(chunk, size);
        return;
    }
    CapturedOutput &captured = *stream->captured;
    size_t room = kMaxCapturedOutput - captured.bytes.size();
    captured.bytes.append(reinterpret_cast<const char *>(chunk), size < room ? size : room);
    captured.total += size;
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

}  // namespace

std::string signalDescription(int value) {
    const char *name = strsignal(value);
    return "signal " + std::to_string(value) +
           (name != nullptr ? std::string(" (") + name + ")" : "");
}

bool runWatchedConnection(const ConnectionRequest &request, const SecretBytes &secret,
                          int timeoutSeconds, ReportAssembly *assembly) {
    RunReport &report = *assembly->report;
    report.timeoutSeconds = timeoutSeconds;
    int pipes[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
    for (auto &pipeEnds : pipes) {
        if (pipe(pipeEnds) != 0) {
            report.processEnd = ProcessEnd::kNotStarted;
            report.processError = strerror(errno);
            for (int end = 0; end < 6; ++end) {
                if (pipes[end / 2][end % 2] >= 0) {
                    close(pipes[end / 2][end % 2]);
                }
            }
            return true;
        }
    }
    // Whatever is still buffered is authhost's, and must not come out of the child too.
    fflush(stdout);
    fflush(stderr);
    // Before the fork, so no signal falls between it and the handlers.
    holdEndSignals();
    RunningClock clock;
    startRunningClock(&clock);
    pid_t parent = getpid();
    pid_t child = fork();
    if (child == 0) {
        close(pipes[0][0]);
        close(pipes[1][0]);
        close(pipes[2][0]);
        runChild(request, secret, pipes[0][1], pipes[1][1], pipes[2][1], parent);
        return false;
    }
    for (auto &pipeEnds : pipes) {
        close(pipeEnds[1]);
    }
    if (child < 0) {
        report.processEnd = ProcessEnd::kNotStarted;
        report.processError = strerror(errno);
        stopRunningClock();
        releaseEndSignals();
        for (auto &pipeEnds : pipes) {
            close(pipeEnds[0]);
        }
        return true;
    }
    report.connectionStarted = true;
    Stream streams[3];
    streams[0].fd = pipes[0][0];
    streams[1].fd = pipes[1][0];
    streams[1].captured = &report.libraryOut;
    streams[2].fd = pipes[2][0];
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
        int64_t remaining = allowed - runningMilliseconds(&clock);
        if (!reaped && remaining <= 0) {
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            report.processEnd = ProcessEnd::kTimedOut;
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
    if (!reaped && report.processEnd != ProcessEnd::kTimedOut) {
        kill(child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    releaseEndSignals();
    if (report.processEnd != ProcessEnd::kTimedOut && report.watchError.empty()) {
        setEnd(&report, status);
    }
    for (Stream &stream : streams) {
        closeStream(&stream);
    }
    return true;
}

}  // namespace qelvux::authhost
