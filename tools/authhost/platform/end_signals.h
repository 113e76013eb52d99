// SPDX-License-Identifier: Apache-2.0
// end_signals.h - the signals that end authhost (SIGINT, SIGTERM, SIGHUP, SIGQUIT) at the two
// moments where ending at once would be wrong: while the library's process runs, which must be
// ended and the run closed with a line saying where; and while a temporary file holds the token,
// which must not outlive authhost. Either way authhost then ends with the signal's own status.
#ifndef AUTHHOST_END_SIGNALS_H
#define AUTHHOST_END_SIGNALS_H

#include <string>

namespace qelvux::authhost {

// From here until releaseEndSignals an end signal is noted, not acted on; it interrupts a
// waiting call (EINTR), so a wait loop sees it at once.
void holdEndSignals();
// The signal noted since holdEndSignals, or 0.
int heldEndSignal();
// The dispositions as they were before holdEndSignals.
void releaseEndSignals();

// Ends authhost as the signal would have, its status what the shell expects (130 for SIGINT).
[[noreturn]] void endBySignal(int signalNumber);

// A temporary file between two of these: blockEndSignals before it is created, so no signal
// falls between its creation and guardTemporaryFile, which makes an end signal remove path before
// authhost ends, and lets the signals through again.
void blockEndSignals();
void guardTemporaryFile(const std::string &path);
// Unblocks too, should guardTemporaryFile not have been reached.
void unguardTemporaryFile();

// The line an end signal prints on standard error while a temporary file is guarded ("" for
// none), before authhost ends.
void setInterruptionLine(const std::string &line);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_END_SIGNALS_H
