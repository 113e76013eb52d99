// SPDX-License-Identifier: Apache-2.0
// dll_startup_windows.cpp - the image's entry point on Windows: seeds the stack protector's
// guard, then hands over to DllMain.
#include "dll_entry_windows.h"

// MinGW's libssp would supply the guard and the failure handler, but it seeds the guard from a
// static constructor (which nothing runs in a DLL without the C runtime's start-up) through
// ADVAPI32, which the plug-in must not import.
extern "C" {

uintptr_t __stack_chk_guard = qelvux::plugin::kUnseededStackGuard;

void __stack_chk_fail(void) {
    // __fastfail: ends the process at once as a stack buffer overrun; no handler of the damaged
    // process gets to run.
    __asm__ volatile("int $0x29" : : "c"(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE) : "memory");
    __builtin_unreachable();
}

}  // extern "C"

namespace {

uint64_t mix(uint64_t value) {
    value ^= value >> 30;
    value *= 0xbf58476d1ce4e5b9u;
    value ^= value >> 27;
    value *= 0x94d049bb133111ebu;
    return value ^ (value >> 31);
}

// Runs before any guarded frame exists and changes the guard, so it must not be guarded itself.
// The sources are the ones the Windows C runtime seeds its own security cookie from, plus two
// addresses that address space layout randomisation moves.
__attribute__((no_stack_protector)) void seedStackGuard(HINSTANCE module) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    uint64_t seed = (uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    seed = mix(seed ^ static_cast<uint64_t>(counter.QuadPart));
    seed = mix(seed ^ GetCurrentProcessId() ^ (uint64_t{GetCurrentThreadId()} << 32));
    seed = mix(seed ^ GetTickCount64());
    seed = mix(seed ^ reinterpret_cast<uintptr_t>(&now) ^ reinterpret_cast<uintptr_t>(module));
    // A zero low byte stops a runaway string copy from writing a guard that matches.
    seed &= ~uint64_t{0xff};
    if (seed != 0 && seed != qelvux::plugin::kUnseededStackGuard) {
        __stack_chk_guard = static_cast<uintptr_t>(seed);
    }
}

}  // namespace

extern "C" __attribute__((no_stack_protector)) BOOL WINAPI qelvuxDllStartup(HINSTANCE module,
                                                                            DWORD reason,
                                                                            LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        seedStackGuard(module);
    }
    return DllMain(module, reason, reserved);
}
