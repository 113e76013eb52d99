// SPDX-License-Identifier: Apache-2.0
// running_clock_posix.cpp - CLOCK_MONOTONIC, less the stretches that a SIGCONT fell into. The
// handler only counts; SIGCONT continues the process whatever its handler.
#include <signal.h>
#include <string.h>
#include <time.h>

#include "platform/running_clock.h"

namespace qelvux::authhost {
namespace {

volatile sig_atomic_t g_continued = 0;
struct sigaction g_previous;
bool g_installed = false;

void onContinue(int) {
    g_continued = g_continued + 1;
}

int64_t monotonicMilliseconds() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

void startRunningClock(RunningClock *clock) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = onContinue;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait under way returns, and the clock is looked at.
    g_installed = sigaction(SIGCONT, &action, &g_previous) == 0;
    clock->counted = 0;
    clock->lastLook = monotonicMilliseconds();
    clock->continuedSeen = g_continued;
}

int64_t runningMilliseconds(RunningClock *clock) {
    int64_t now = monotonicMilliseconds();
    int continued = g_continued;
    if (continued == clock->continuedSeen) {
        clock->counted += now - clock->lastLook;
    }
    clock->continuedSeen = continued;
    clock->lastLook = now;
    return clock->counted;
}

void stopRunningClock() {
    if (g_installed) {
        sigaction(SIGCONT, &g_previous, nullptr);
        g_installed = false;
    }
}

}  // namespace qelvux::authhost
