// SPDX-License-Identifier: Apache-2.0
// loaded_modules_windows.cpp - the process's module list, with each module's full path.
#include <windows.h>

#include <psapi.h>

#include "loaded_modules.h"

namespace qelvux::authhost {

std::vector<std::string> loadedModules() {
    std::vector<std::string> names;
    HMODULE modules[1024];
    DWORD needed = 0;
    if (!K32EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &needed)) {
        return names;
    }
    size_t count = needed / sizeof(HMODULE);
    for (size_t i = 0; i < count && i < sizeof modules / sizeof modules[0]; ++i) {
        wchar_t path[MAX_PATH * 4];
        DWORD length = GetModuleFileNameW(modules[i], path, sizeof path / sizeof path[0]);
        if (length == 0) {
            continue;
        }
        int bytes = WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(length), nullptr, 0,
                                        nullptr, nullptr);
        std::string name(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
        if (bytes > 0) {
            WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(length), &name[0], bytes,
                                nullptr, nullptr);
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace qelvux::authhost
