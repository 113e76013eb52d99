// SPDX-License-Identifier: Apache-2.0
// plugin_fixture.h - the loaded plug-in shared by a test binary, the log lines it sent, and host
// byte strings held in blocks of exactly their length.
#ifndef QELVUX_TESTS_PLUGIN_FIXTURE_H
#define QELVUX_TESTS_PLUGIN_FIXTURE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "plugin_loader.h"

namespace qelvux::test {

// Loaded once, on first use, from the build's plug-in, with captureLog as the log function.
const qelvux::host::Plugin &plugin();
const ClientAuthFunctionTable &ops();

struct LogLine {
    int32_t level;
    std::string text;  // up to the terminating zero
    int32_t length;    // as the plug-in reported it
};

int32_t captureLog(int32_t level, const char *line, int32_t length);
// Runs the entry point again with captureLog, so lines come here whatever log function an
// earlier test handed the plug-in. False when the entry point refuses.
bool restoreCaptureLog();
std::vector<LogLine> takeLogLines();  // and forget them

// Bytes in a heap block of exactly their size, no terminator after them, so a read past the
// length is caught by the sanitizers.
class HostBytes {
  public:
    explicit HostBytes(const std::string &bytes) : bytes_(bytes.begin(), bytes.end()) {}
    HostBytes(size_t count, char fill) : bytes_(count, fill) {}
    const char *data() const {
        return bytes_.empty() ? nullptr : bytes_.data();
    }
    int32_t length() const {
        return static_cast<int32_t>(bytes_.size());
    }
    std::string str() const {
        return std::string(bytes_.begin(), bytes_.end());
    }

  private:
    std::vector<char> bytes_;
};

// For an argument the plug-in must never read: any read through it faults, on every platform.
template <typename Pointer>
Pointer unreadable() {
    return reinterpret_cast<Pointer>(uintptr_t{0x8});
}

// The bytes of a buffer the plug-in filled.
std::string bufferBytes(const gss_buffer_desc &buffer);

// True when every byte of the block is zero. Allocates nothing: free observers call it.
bool allZeroBytes(const void *block, size_t size);

}  // namespace qelvux::test

#endif  // QELVUX_TESTS_PLUGIN_FIXTURE_H
