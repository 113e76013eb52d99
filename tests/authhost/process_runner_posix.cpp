// SPDX-License-Identifier: Apache-2.0
// process_runner_posix.cpp - fork and exec with three pipes and a poll loop, or on a
// pseudo-terminal; a guard kills a child that hangs, so a test fails instead of stalling.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "process_runner.h"

namespace qelvux::test::process_runner {
namespace {

// Each runner builds argv, starts a child, collects output until the child's side closes, an error
// stops the loop or a deadline passes, and then reaps the child through finish, which turns the
// wait status into exitCode or failure. One poll loop in run feeds the input and drains both
// output pipes, so a full error pipe cannot stall a child while the other is read. In
// runOnTerminal the output drives the typing: each match sends keys and starts a new step deadline
// inside the overall guard. Since run leaves SIGPIPE ignored in the calling process, and execv
// keeps an ignored signal ignored, both children restore the default first.
constexpr int kGuardSeconds = 60;
constexpr double kStepSeconds = 10;

// The pointers borrow from program and args, so both must outlive the vector. Callers build it
// before the fork, which keeps memory allocation out of the child; execv needs the null at the
// end.
std::vector<char *> argumentVector(const std::string &program,
                                   const std::vector<std::string> &args) {
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &arg : args) {
        argv.push_back(const_cast<char *>(arg.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

// The monotonic clock keeps a change of the wall clock from firing a deadline early or putting it
// off.
double now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Reaps the child, so it runs once for each child started. After a timeout the status would only
// show the SIGKILL sent here, so the guard's message takes its place and exitCode stays -1.
void finish(pid_t child, bool timedOut, Result *result) {
    if (timedOut) {
        kill(child, SIGKILL);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        result->failure = "still running after " + std::to_string(kGuardSeconds) + " s";
    } else if (WIFEXITED(status)) {
        result->exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result->failure = "killed by signal " + std::to_string(WTERMSIG(status));
    }
}

// False means end of output or a read error, and the caller stops reading fd. An interrupted read
// returns true with nothing appended, so the next pass tries again.
bool readSome(int fd, std::string *into) {
    char chunk[4096];
    ssize_t count = read(fd, chunk, sizeof chunk);
    if (count > 0) {
        into->append(chunk, static_cast<size_t>(count));
        return true;
    }
    return count < 0 && errno == EINTR;
}

}  // namespace

Result run(const std::string &program, const std::vector<std::string> &args,
           const std::string &input) {
    Result result;
    // A child that stops reading must not kill the runner. Each child gets the default back, so
    // that every run sees the same signal dispositions.
    if (signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
        result.failure = std::string("signal: ") + strerror(errno);
        return result;
    }
    int in[2], out[2], err[2];
    // Close-on-exec keeps spare pipe ends out of the program: holding a copy of in[1], it would
    // never see the end of its own input. The copies dup2 makes lack the flag, so they survive
    // execv.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        result.failure = std::string("pipe: ") + strerror(errno);
        return result;
    }
    std::vector<char *> argv = argumentVector(program, args);
    pid_t child = fork();
    if (child == 0) {
        if (signal(SIGPIPE, SIG_DFL) == SIG_ERR) {
            _exit(126);
        }
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        execv(program.c_str(), argv.data());
        // _exit skips the exit handlers and the flush of stdio buffers copied from the parent. A
        // program that cannot be started shows as exit code 127.
        _exit(127);
    }
    // While the parent held out[1] or err[1], its reads would never reach end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (child < 0) {
        result.failure = std::string("fork: ") + strerror(errno);
        close(in[1]);
        close(out[0]);
        close(err[0]);
        return result;
    }

    size_t written = 0;
    int inFd = in[1];
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    bool outOpen = true, errOpen = true, timedOut = false;
    double deadline = now() + kGuardSeconds;
    while (outOpen || errOpen) {
        if (now() > deadline) {
            timedOut = true;
            break;
        }
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
        nfds_t watched = inFd >= 0 ? 3 : 2;
        if (poll(fds, watched, 1000) < 0 && errno != EINTR) {
            break;
        }
        if (outOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            outOpen = readSome(out[0], &result.out);
        }
        if (errOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            errOpen = readSome(err[0], &result.err);
        }
        if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            ssize_t count = write(inFd, input.data() + written, input.size() - written);
            if (count > 0) {
                written += static_cast<size_t>(count);
            }
            // With SIGPIPE ignored, a child that stopped reading shows as a failed write: the rest
            // of the input is dropped and its output is still collected.
            if ((count < 0 && errno != EINTR) || written == input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0) {
        close(inFd);
    }
    close(out[0]);
    close(err[0]);
    finish(child, timedOut, &result);
    return result;
}

Result runOnTerminal(const std::string &program, const std::vector<std::string> &args,
                     const std::vector<TerminalStep> &steps) {
    Result result;
    std::vector<char *> argv = argumentVector(program, args);
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0) {
        result.failure = std::string("forkpty: ") + strerror(errno);
        return result;
    }
    if (child == 0) {
        if (signal(SIGPIPE, SIG_DFL) == SIG_ERR) {
            _exit(126);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    size_t next = 0;
    size_t searchFrom = 0;
    bool timedOut = false;
    double deadline = now() + kGuardSeconds;
    double stepDeadline = now() + kStepSeconds;
    for (;;) {
        if (now() > deadline) {
            timedOut = true;
            break;
        }
        if (next < steps.size() && now() > stepDeadline) {
            result.failure = "the terminal never showed \"" + steps[next].awaited + "\"";
            kill(child, SIGKILL);
            break;
        }
        pollfd fd = {master, POLLIN, 0};
        if (poll(&fd, 1, 100) < 0 && errno != EINTR) {
            break;
        }
        if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !readSome(master, &result.out)) {
            break;  // EIO: the child closed the terminal
        }
        if (next < steps.size()) {
            // The search covers all output since the last match, so text split over two reads is
            // found. After "Password: " matches at 0, searchFrom is 10, and a second step awaiting
            // the same text needs a new prompt.
            size_t at = result.out.find(steps[next].awaited, searchFrom);
            if (at != std::string::npos) {
                searchFrom = at + steps[next].awaited.size();
                const std::string &keys = steps[next].keys;
                if (!keys.empty() && write(master, keys.data(), keys.size()) < 0) {
                    break;
                }
                if (steps[next].hangUp) {
                    break;
                }
                ++next;
                stepDeadline = now() + kStepSeconds;
            }
        }
    }
    // Closing the master hangs up the terminal; a hangUp step leaves the loop to get here. It
    // comes before finish, which waits for the child to end.
    close(master);
    // finish would report the SIGKILL, or an exit code if the child ended just before it, so the
    // step's own message is put back afterwards.
    std::string stepFailure = result.failure;
    finish(child, timedOut, &result);
    if (!stepFailure.empty()) {
        result.exitCode = -1;
        result.failure = stepFailure;
    }
    return result;
}

}  // namespace qelvux::test::process_runner
