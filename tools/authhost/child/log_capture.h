// SPDX-License-Identifier: Apache-2.0
// log_capture.h - the log function the library is handed. It may be called from any thread at
// any time; only calls on the connection's thread during a call count as that call's lines, the
// others are stray: counted, the first few kept, and said as one fault.
#ifndef AUTHHOST_LOG_CAPTURE_H
#define AUTHHOST_LOG_CAPTURE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "model/reports.h"

namespace qelvux::authhost {

constexpr size_t kMaxLoggedText = 4096;

// The text a library handed over, read no further than its stated length (nor kMaxLoggedText),
// and up to a terminating zero within it.
std::string boundedText(const char *text, int64_t length);

int32_t captureLog(int32_t level, const char *line, int32_t length);

// A connection starts on the calling thread, its thread from now on, between calls, with no
// stray call counted.
void startLogCapture();
// A call begins: what the connection's thread logs from now on is its own.
void beginCallLog();
// The call has returned: the lines it logged, and how many more were not kept.
std::vector<LogLine> endCallLog(size_t *dropped = nullptr);
// The fault for the stray calls since the last time, or "" when there was none.
std::string takeStrayLogFault();

}  // namespace qelvux::authhost

#endif  // AUTHHOST_LOG_CAPTURE_H
