// SPDX-License-Identifier: Apache-2.0
// end_signals_windows.cpp - Windows has none of these signals: Ctrl-C and a closed console end
// authhost through the console's own handler, and the job object ends the library's process
// with it. Nothing is held, and no run is closed with a line.
#include <stdlib.h>

#include "platform/end_signals.h"

namespace qelvux::authhost {

void holdEndSignals() {}

int heldEndSignal() {
    return 0;
}

void releaseEndSignals() {}

void endBySignal(int signalNumber) {
    _exit(128 + signalNumber);
}

void blockEndSignals() {}

void guardTemporaryFile(const std::string &) {}

void unguardTemporaryFile() {}

void setInterruptionLine(const std::string &) {}

}  // namespace qelvux::authhost
