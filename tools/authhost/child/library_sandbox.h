// SPDX-License-Identifier: Apache-2.0
// library_sandbox.h - what keeps the library's process away from authhost, the terminal and the
// network: a keeper process in new user, PID, network and mount namespaces where the kernel
// allows them, the library's process under it with a session of its own, no capabilities and
// the usual limits. The keeper reports how the library's process ended and ends whatever it
// left running.
#ifndef AUTHHOST_LIBRARY_SANDBOX_H
#define AUTHHOST_LIBRARY_SANDBOX_H

#include <sys/types.h>

#include <string>

namespace qelvux::authhost {

struct SandboxFacts {
    bool namespaces = false;  // user, PID, network and mount
    std::string inForce;      // "own session, no terminal; ..."
    std::string notIsolated;  // "" when nothing is missing
};

// What the keeper tells authhost when the library's process is gone.
struct KeeperReport {
    int32_t waitStatus = 0;
    int32_t endedProcesses = 0;  // still running when it ended, and killed
    int32_t startError = 0;      // errno of what kept it from the library; 0: nothing did
    int32_t startStep = 0;       // which step that was: kStartSteps in library_process_posix.cpp
};

// In authhost, before the fork: undumpable, so no process of the same user can trace it or read
// its memory or descriptors, and the reaper of whatever the keeper leaves.
void prepareForKeeper();

// Starts the keeper: its pid in authhost, 0 in the keeper, -1 with errno set.
pid_t startKeeper(SandboxFacts *facts);

// In the keeper, at once: a session of its own, its namespaces made usable. False when it
// cannot go on.
bool enterKeeper(const SandboxFacts &facts);

// In the library's process, the last thing before the library is loaded. False when the
// process could not be made safe, and must not go on.
bool sealLibraryProcess(int timeoutSeconds);

// In the keeper: waits for the library's process, then ends every other process it left, and
// reports both.
KeeperReport keepLibraryProcess(pid_t library, bool inPidNamespace);

// In authhost, after the keeper is reaped: ends whatever came to authhost as the reaper when no
// PID namespace holds them. The number ended.
int endOrphans();

}  // namespace qelvux::authhost

#endif  // AUTHHOST_LIBRARY_SANDBOX_H
