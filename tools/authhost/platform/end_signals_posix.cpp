// SPDX-License-Identifier: Apache-2.0
// end_signals_posix.cpp - handlers without SA_RESTART, so a poll or a read returns EINTR; what
// they do is async-signal-safe (a flag, unlink, raise).
#include <limits.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include "platform/end_signals.h"

namespace qelvux::authhost {
namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr size_t kEndCount = sizeof kEndSignals / sizeof kEndSignals[0];

volatile sig_atomic_t g_heldSignal = 0;
struct sigaction g_previous[kEndCount];
bool g_holding = false;

char g_guardedPath[PATH_MAX];
volatile sig_atomic_t g_guarding = 0;
struct sigaction g_previousForFile[kEndCount];
bool g_installedForFile = false;
char g_line[PATH_MAX + 256];
volatile size_t g_lineLength = 0;
sigset_t g_maskBeforeFile;
bool g_blocked = false;

void unblock() {
    if (g_blocked) {
        g_blocked = false;
        sigprocmask(SIG_SETMASK, &g_maskBeforeFile, nullptr);
    }
}

void noteSignal(int signalNumber) {
    if (g_heldSignal == 0) {
        g_heldSignal = signalNumber;
    }
}

void removeAndEnd(int signalNumber) {
    if (g_guarding != 0) {
        unlink(g_guardedPath);
        g_guarding = 0;
        if (g_lineLength > 0) {
            ssize_t ignored = write(STDERR_FILENO, g_line, g_lineLength);
            static_cast<void>(ignored);
        }
    }
    endBySignal(signalNumber);
}

// An end signal ignored on purpose (nohup, a service manager) stays ignored.
void install(void (*handler)(int), struct sigaction *previous) {
    for (size_t i = 0; i < kEndCount; ++i) {
        struct sigaction action;
        memset(&action, 0, sizeof action);
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        for (int other : kEndSignals) {
            sigaddset(&action.sa_mask, other);
        }
        sigaction(kEndSignals[i], &action, &previous[i]);
        if (previous[i].sa_handler == SIG_IGN) {
            sigaction(kEndSignals[i], &previous[i], nullptr);
        }
    }
}

void restore(const struct sigaction *previous) {
    for (size_t i = 0; i < kEndCount; ++i) {
        sigaction(kEndSignals[i], &previous[i], nullptr);
    }
}

}  // namespace

void holdEndSignals() {
    g_heldSignal = 0;
    install(noteSignal, g_previous);
    g_holding = true;
}

int heldEndSignal() {
    return g_heldSignal;
}

void releaseEndSignals() {
    if (g_holding) {
        restore(g_previous);
        g_holding = false;
    }
}

void endBySignal(int signalNumber) {
    // The default action back and the signal let through; should it not end the process (it
    // cannot, short of a failed call), the status is the one the shell would show.
    static_cast<void>(signal(signalNumber, SIG_DFL));
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    static_cast<void>(raise(signalNumber));
    _exit(128 + signalNumber);
}

void blockEndSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signalNumber : kEndSignals) {
        sigaddset(&set, signalNumber);
    }
    sigprocmask(SIG_BLOCK, &set, &g_maskBeforeFile);
    g_blocked = true;
}

void guardTemporaryFile(const std::string &path) {
    if (path.size() < sizeof g_guardedPath) {
        memcpy(g_guardedPath, path.c_str(), path.size() + 1);
        install(removeAndEnd, g_previousForFile);
        g_guarding = 1;
        g_installedForFile = true;
    }
    unblock();
}

void unguardTemporaryFile() {
    unblock();
    if (g_installedForFile) {
        g_guarding = 0;
        restore(g_previousForFile);
        g_installedForFile = false;
    }
}

void setInterruptionLine(const std::string &line) {
    g_lineLength = 0;
    if (line.size() < sizeof g_line) {
        memcpy(g_line, line.c_str(), line.size() + 1);
        g_lineLength = line.size();
    }
}

}  // namespace qelvux::authhost
