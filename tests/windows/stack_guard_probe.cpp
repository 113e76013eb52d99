// stack_guard_probe.cpp - a module with the plug-in's entry point that lets the tests read the
// seeded stack guard and overrun a guarded frame.
#include <stddef.h>
#include <string.h>

#include "dll_entry_windows.h"

extern "C" {

__declspec(dllexport) uintptr_t probeStackGuard(void) {
    return __stack_chk_guard;
}

// Copies count bytes into a 16-byte frame buffer; more than that overruns it.
__declspec(dllexport) size_t probeCopyIntoFrame(const char *bytes, size_t count) {
    char frame[16];
    memcpy(frame, bytes, count);
    size_t sum = 0;
    for (char c : frame) {
        sum += static_cast<unsigned char>(c);
    }
    return sum;
}

}  // extern "C"
