// SPDX-License-Identifier: Apache-2.0
// loaded_modules_windows.cpp - the process's module list, with each module's full path.
#include <windows.h>

#include <psapi.h>

#include "child/loaded_modules.h"
#include "wide_text_windows.h"

namespace qelvux::authhost {

// Lists the full path of each module in the process as bytes a report can hold. loadedModules asks
// the system for the handles and passes each path through moduleName, which falls back to a byte
// pattern of its own when the conversion fails.
std::string moduleName(const wchar_t *path, size_t length) {
    std::string name;
    if (host::toUtf8(path, length, &name)) {
        return name;
    }
    for (size_t i = 0; i < length; ++i) {
        auto unit = static_cast<unsigned>(path[i]);
        if (unit < 0x80) {
            name += static_cast<char>(unit);
            continue;
        }
        // A lone 0xD800 becomes ED A0 80.
        name +=
            {static_cast<char>(0xe0 | (unit >> 12)), static_cast<char>(0x80 | ((unit >> 6) & 0x3f)),
             static_cast<char>(0x80 | (unit & 0x3f))};
    }
    return name;
}

std::vector<std::string> loadedModules() {
    std::vector<std::string> names;
    HMODULE modules[1024];
    DWORD needed = 0;
    if (!K32EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &needed)) {
        return names;
    }
    size_t count = needed / sizeof(HMODULE);
    // needed counts the bytes for all modules, even those that did not fit: with 1500 loaded,
    // count is 1500 and the loop stops at 1024.
    for (size_t i = 0; i < count && i < sizeof modules / sizeof modules[0]; ++i) {
        wchar_t path[MAX_PATH * 4];
        DWORD length = GetModuleFileNameW(modules[i], path, sizeof path / sizeof path[0]);
        if (length != 0) {
            names.push_back(moduleName(path, length));
        }
    }
    return names;
}

}  // namespace qelvux::authhost
