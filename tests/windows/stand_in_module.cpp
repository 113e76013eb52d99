// SPDX-License-Identifier: Apache-2.0
// stand_in_module.cpp - a stand-in for the plug-in with the same exports and entry point, built
// once sound and once with each fault the image check must catch.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

extern "C" {

int32_t sqlzThisIsAKVRLibrary = 0;

int32_t kvrsecClientAuthPluginInit(int32_t, void *, void *, const char **, int32_t *) {
    return -26;
}

// Exported only by the module whose fault is an extra export.
int32_t QelvuxStandInExtra(void) {
    return 1;
}

#if defined(QELVUX_FAULT_FOREIGN_IMPORT)
int32_t QelvuxStandInBeep(void) {
    return MessageBeep(MB_OK) ? 1 : 0;
}
#endif

// Each reads configuration, which the plug-in never does.
#if defined(QELVUX_FAULT_ENVIRONMENT_IMPORT)
int32_t QelvuxStandInEnvironment(void) {
    return getenv("QELVUX_CONFIG") != nullptr ? 1 : 0;
}
#endif

#if defined(QELVUX_FAULT_FILE_IMPORT)
int32_t QelvuxStandInFile(void) {
    FILE *file = fopen("qelvux.conf", "r");
    return file != nullptr ? 1 : 0;
}
#endif

#if defined(QELVUX_FAULT_SYSTEM_ENVIRONMENT_IMPORT)
int32_t QelvuxStandInSystemEnvironment(void) {
    wchar_t value[8];
    return GetEnvironmentVariableW(L"QELVUX_CONFIG", value, 8) != 0 ? 1 : 0;
}
#endif

#if defined(QELVUX_FAULT_REGISTRY_IMPORT)
int32_t QelvuxStandInRegistry(void) {
    HKEY key = nullptr;
    return RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Qelvux", 0, KEY_READ, &key) == ERROR_SUCCESS
               ? 1
               : 0;
}
#endif

}  // extern "C"

#if defined(QELVUX_FAULT_STATIC_CONSTRUCTOR)
// Needs code at load time, which no start-up of this module would run.
DWORD g_loadedAt = GetTickCount();
#endif

#if defined(QELVUX_FAULT_THREAD_LOCAL)
// Per-thread data, as a std::mutex or a thread_local in the plug-in would bring in.
thread_local int32_t t_calls = 0;

extern "C" int32_t QelvuxStandInCount(void) {
    return ++t_calls;
}
#endif
