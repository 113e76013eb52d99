// SPDX-License-Identifier: Apache-2.0
// dll_main_windows.cpp - what the module does when Windows attaches it to a process.
#include "dll_entry_windows.h"

// The plug-in keeps no per-thread state, so the threads of a busy host need not each call in
// here. Nothing else happens at load or unload.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(module);
    }
    return TRUE;
}
