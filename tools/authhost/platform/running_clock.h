// SPDX-License-Identifier: Apache-2.0
// running_clock.h - the time authhost spends running, for --timeout: while the job is stopped
// (Ctrl-Z, then fg much later), the library is not hanging, and that time is not counted.
#ifndef AUTHHOST_RUNNING_CLOCK_H
#define AUTHHOST_RUNNING_CLOCK_H

#include <stdint.h>

namespace qelvux::authhost {

struct RunningClock {
    int64_t counted = 0;  // milliseconds
    int64_t lastLook = 0;
    int continuedSeen = 0;
};

// Starts counting from 0; catches SIGCONT, which says the process was stopped, until
// stopRunningClock.
void startRunningClock(RunningClock *clock);
// The milliseconds counted so far. A stretch between two looks in which authhost was continued
// counts nothing: it was stopped in it. Look often (every few tens of milliseconds) so that
// little else is dropped with it.
int64_t runningMilliseconds(RunningClock *clock);
void stopRunningClock();

}  // namespace qelvux::authhost

#endif  // AUTHHOST_RUNNING_CLOCK_H
