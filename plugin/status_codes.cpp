// SPDX-License-Identifier: Apache-2.0
// status_codes.cpp - the stored log function and the lines gss_init_sec_context sends to it.
#include "status_codes.h"

#include <stdio.h>
#include <atomic>

namespace qelvux::plugin {
namespace {

// A host may call the entry point again while another thread is failing a call; an atomic makes
// that replacement well defined without a lock.
std::atomic<HostLogFunction> g_logFunction{nullptr};
static_assert(std::atomic<HostLogFunction>::is_always_lock_free);

void sendLine(const char *line, int32_t length) {
    HostLogFunction log = g_logFunction.load(std::memory_order_acquire);
    // A host that handed over no log function gets no lines rather than a crash.
    if (log != nullptr) {
        log(kLogLevel, line, length);
    }
}

}  // namespace

void storeLogFunction(HostLogFunction log) {
    g_logFunction.store(log, std::memory_order_release);
}

void logFailure(LogMessageId message) {
    char line[kLogLineBufferSize];
    int written = snprintf(line, sizeof line, QELVUX_LOG_LINE_FORMAT, kLogMessages[message].chars);
    sendLine(line, static_cast<int32_t>(written));
}

void logMallocFailure() {
    sendLine(kLogMallocFailure.chars, kLogMallocFailure.length);
}

}  // namespace qelvux::plugin
