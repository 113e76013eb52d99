// SPDX-License-Identifier: Apache-2.0
// stack_guard_probe.cpp - a module with the plug-in's entry point that lets the tests read the
// seeded stack guard and overrun a guarded frame.
#include <stddef.h>
#include <string.h>

#include "dll_entry_windows.h"

extern "C" {

__declspec(dllexport) uintptr_t probeStackGuard(void) {
    return __stack_chk_guard;
}

// Copies count bytes into a 16-byte frame buffer, and the frame out to out; more than 16 bytes
// overrun it.
__declspec(dllexport) size_t probeCopyIntoFrame(const char *bytes, size_t count, char *out) {
    char frame[16];
    memcpy(frame, bytes, count);
    memcpy(out, frame, sizeof frame);
    return sizeof frame;
}

}  // extern "C"
