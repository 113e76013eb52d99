// SPDX-License-Identifier: Apache-2.0
// dll_entry_windows.h - the module's entry functions on Windows and the stack guard they seed.
#ifndef QELVUX_PLUGIN_DLL_ENTRY_WINDOWS_H
#define QELVUX_PLUGIN_DLL_ENTRY_WINDOWS_H

#include <stdint.h>
#include <windows.h>

extern "C" {

// The image's entry point: seeds the stack guard at process attach, then calls DllMain.
BOOL WINAPI qelvuxDllStartup(HINSTANCE module, DWORD reason, LPVOID reserved);

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

// Read by every function the compiler guards; a mismatch on return calls __stack_chk_fail.
extern uintptr_t __stack_chk_guard;
[[noreturn]] void __stack_chk_fail(void);

}  // extern "C"

namespace qelvux::plugin {

// What the guard holds until the entry point has seeded it.
inline constexpr uintptr_t kUnseededStackGuard = 0x2f8a5c0e6b1d4900u;

}  // namespace qelvux::plugin

#endif  // QELVUX_PLUGIN_DLL_ENTRY_WINDOWS_H
