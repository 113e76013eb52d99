// SPDX-License-Identifier: Apache-2.0
// log_capture.cpp - the lines the library logs, kept under a lock in a capture that outlives
// the connection.
#include "child/log_capture.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <thread>

namespace qelvux::authhost {
namespace {

// Sorts the lines a library logs into those of the current call and stray ones, in one capture
// shared by the whole process. startLogCapture fixes the connection's thread, beginCallLog and
// endCallLog then bracket each call, and takeStrayLogFault collects what came outside the brackets
// or from another thread. captureLog may run on any thread, so each function that touches the
// capture takes its lock.
constexpr size_t kMaxLinesPerStep = 64;
constexpr size_t kMaxStrayLinesShown = 3;

struct LogCapture {
    std::mutex lock;
    std::thread::id connectionThread;
    bool inCall = false;
    std::vector<LogLine> pending;
    size_t dropped = 0;
    size_t strayCount = 0;
    std::vector<std::string> strayShown;
    bool closed = false;
};

// Never destroyed: a library's thread may still be logging while the process exits, as it does
// when the library ends the process from its own code. At exit the lines go, under the lock,
// and later calls find the capture closed.
alignas(LogCapture) unsigned char g_logStorage[sizeof(LogCapture)];
LogCapture &g_log = *new (g_logStorage) LogCapture;

void closeLogCapture() {
    std::lock_guard<std::mutex> guard(g_log.lock);
    g_log.closed = true;
    // Swapping with an empty vector gives up the storage as well, which clear() would keep.
    std::vector<LogLine>().swap(g_log.pending);
    std::vector<std::string>().swap(g_log.strayShown);
}

// Initialized after g_log above, so the handler finds a constructed lock.
[[maybe_unused]] const int g_logClosedAtExit = atexit(closeLogCapture);

}  // namespace

std::string boundedText(const char *text, int64_t length) {
    // The sign is tested before the cast: -1 as a size_t would be huge and be cut to 4096 instead
    // of 0.
    size_t bound = length < 0 ? 0 : std::min(static_cast<size_t>(length), kMaxLoggedText);
    return std::string(text, strnlen(text, bound));
}

int32_t captureLog(int32_t level, const char *line, int32_t length) {
    LogLine captured;
    captured.level = level;
    captured.length = length;
    if (line != nullptr) {
        captured.text = boundedText(line, length);
    }
    // The text was copied before this point, so the lock is not held while the library's memory is
    // read.
    std::lock_guard<std::mutex> guard(g_log.lock);
    if (g_log.closed) {
        return 0;
    }
    if (!g_log.inCall || std::this_thread::get_id() != g_log.connectionThread) {
        ++g_log.strayCount;
        if (g_log.strayShown.size() < kMaxStrayLinesShown) {
            g_log.strayShown.push_back(
                (std::this_thread::get_id() != g_log.connectionThread ? "from another thread"
                                                                      : "between calls") +
                std::string(", level ") + std::to_string(level) + ": \"" + captured.text + "\"");
        }
        return 0;
    }
    // The first lines of a call are the ones kept: 70 lines leave 64 in pending and 6 in dropped.
    if (g_log.pending.size() < kMaxLinesPerStep) {
        g_log.pending.push_back(captured);
    } else {
        ++g_log.dropped;
    }
    return 0;
}

void startLogCapture() {
    std::lock_guard<std::mutex> guard(g_log.lock);
    g_log.connectionThread = std::this_thread::get_id();
    g_log.inCall = false;
    g_log.strayCount = 0;
    g_log.strayShown.clear();
}

void beginCallLog() {
    std::lock_guard<std::mutex> guard(g_log.lock);
    g_log.inCall = true;
    g_log.pending.clear();
    g_log.dropped = 0;
}

std::vector<LogLine> endCallLog(size_t *dropped) {
    std::lock_guard<std::mutex> guard(g_log.lock);
    g_log.inCall = false;
    std::vector<LogLine> lines;
    // The swap hands over the lines without copying them and leaves pending empty for the next
    // call.
    lines.swap(g_log.pending);
    if (dropped != nullptr) {
        *dropped = g_log.dropped;
    }
    return lines;
}

std::string takeStrayLogFault() {
    size_t stray = 0;
    std::vector<std::string> shown;
    {
        // Count and lines are taken and reset under one lock, so a stray call is reported once and
        // none falls between the two. The sentence is built after the lock is released; five stray
        // calls give "5 times" and the first three lines.
        std::lock_guard<std::mutex> guard(g_log.lock);
        stray = g_log.strayCount;
        shown.swap(g_log.strayShown);
        g_log.strayCount = 0;
    }
    if (stray == 0) {
        return "";
    }
    std::string fault = "it called the log function " + std::to_string(stray) +
                        (stray == 1 ? " time" : " times") + " outside the host's calls";
    for (const std::string &line : shown) {
        fault += "; " + line;
    }
    return fault;
}

}  // namespace qelvux::authhost
