// SPDX-License-Identifier: Apache-2.0
// alloc_hooks.h - the test binary's own malloc family, which the loaded plug-in binds to. While
// armed it counts the allocations, fails the chosen ones and tracks the blocks it handed out, so
// a test can see what a call left allocated and what a block held when it was freed.
#ifndef QELVUX_TESTS_ALLOC_HOOKS_H
#define QELVUX_TESTS_ALLOC_HOOKS_H

#include <stddef.h>

namespace qelvux::test::alloc_hooks {

struct Plan {
    int failAt = 0;             // 1-based; 0 fails nothing
    bool failAllAfter = false;  // also fail every allocation after failAt
};

// Called with a tracked block just before it is released.
using FreeObserver = void (*)(const void *block, size_t size, void *context);

// Starts counting and tracking on the calling thread's behalf, forgetting the blocks an earlier
// arm tracked; allocations of other threads are counted too, so arm only in single-threaded
// tests.
void arm(Plan plan);
// A new plan and count that keeps tracking what was tracked, so blocks made before the call
// under test are still watched when it frees them.
void rearm(Plan plan);
void disarm();

int allocationCount();                  // allocations attempted since arm()
int failedCount();                      // allocations refused since arm()
int liveTrackedBlocks();                // blocks allocated while armed and not yet freed
size_t trackedSize(const void *block);  // 0 when the block is not tracked

void setFreeObserver(FreeObserver observer, void *context);

// The observer for one scope: a failing assertion that leaves the scope cannot leave it pointing
// at a dead context.
class ObserverScope {
  public:
    ObserverScope(FreeObserver observer, void *context) {
        setFreeObserver(observer, context);
    }
    ObserverScope(const ObserverScope &) = delete;
    ObserverScope &operator=(const ObserverScope &) = delete;
    ~ObserverScope() {
        setFreeObserver(nullptr, nullptr);
    }
};

// Forgets every tracked block (at the end of a test that leaks on purpose).
void reset();

// Disarmed, no observer, nothing tracked: the state every test starts and ends in.
void restore();

}  // namespace qelvux::test::alloc_hooks

#endif  // QELVUX_TESTS_ALLOC_HOOKS_H
