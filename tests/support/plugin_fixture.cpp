// SPDX-License-Identifier: Apache-2.0
// plugin_fixture.cpp - one loaded plug-in per test binary.
#include "plugin_fixture.h"

#include <stdio.h>
#include <stdlib.h>

#include <mutex>

namespace qelvux::test {
namespace {

// Captured without allocating: lines also arrive while allocation failures are being injected.
struct CapturedLine {
    int32_t level;
    // Kept as reported, so it can be larger than what text holds.
    int32_t length;
    char text[600];
};
// With 64 lines held, the next ones are only counted as dropped until takeLogLines empties the
// store.
constexpr size_t kMaxCaptured = 64;
// Guards the array and both counters, which captureLog fills and takeLogLines reads and resets.
std::mutex g_logMutex;
CapturedLine g_captured[kMaxCaptured];
size_t g_capturedCount = 0;
size_t g_droppedCount = 0;

// A failed load ends the process, so callers of plugin() need no error path.
qelvux::host::Plugin loadOnce() {
    qelvux::host::Plugin loaded;
    std::string error;
    if (!qelvux::host::loadPlugin(QELVUX_PLUGIN_PATH, captureLog, &loaded, &error)) {
        fprintf(stderr, "cannot load the plug-in: %s\n", error.c_str());
        abort();
    }
    return loaded;
}

}  // namespace

const qelvux::host::Plugin &plugin() {
    // The language runs this initializer once, even when several threads arrive together; a later
    // call gets the same object.
    static const qelvux::host::Plugin loaded = loadOnce();
    return loaded;
}

const ClientAuthFunctionTable &ops() {
    return plugin().ops;
}

int32_t captureLog(int32_t level, const char *line, int32_t length) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_capturedCount == kMaxCaptured) {
        ++g_droppedCount;
        return 0;
    }
    CapturedLine &captured = g_captured[g_capturedCount++];
    captured.level = level;
    captured.length = length;
    // Copies up to the terminating zero, whatever length says, and cuts to fit: a 700-character
    // line keeps its first 599 characters and a terminator.
    snprintf(captured.text, sizeof captured.text, "%s", line);
    return 0;
}

bool restoreCaptureLog() {
    // The table, text and length only satisfy the call and are dropped on return; ops() goes on
    // serving the table from the first load.
    ClientAuthFunctionTable table{};
    const char *text = nullptr;
    int32_t length = 0;
    return plugin().init(CLIENT_AUTH_INTERFACE_VERSION, &table, captureLog, &text, &length) ==
           PLUGIN_OK;
}

std::vector<LogLine> takeLogLines() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::vector<LogLine> lines;
    for (size_t i = 0; i < g_capturedCount; ++i) {
        lines.push_back(LogLine{g_captured[i].level, g_captured[i].text, g_captured[i].length});
    }
    // A test that overflows the capture must not pass on a partial picture.
    for (size_t i = 0; i < g_droppedCount; ++i) {
        lines.push_back(LogLine{-1, "<dropped>", -1});
    }
    // Reset under the same lock as the copy, so a line logged meanwhile waits for the next batch
    // instead of being lost.
    g_capturedCount = 0;
    g_droppedCount = 0;
    return lines;
}

std::string bufferBytes(const gss_buffer_desc &buffer) {
    // A null value gives an empty string whatever the length, since building a string from null
    // with a nonzero length is undefined.
    if (buffer.value == nullptr) {
        return std::string();
    }
    return std::string(static_cast<const char *>(buffer.value), static_cast<size_t>(buffer.length));
}

bool allZeroBytes(const void *block, size_t size) {
    const auto *bytes = static_cast<const unsigned char *>(block);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace qelvux::test
