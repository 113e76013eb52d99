// SPDX-License-Identifier: Apache-2.0
// loaded_modules.h - the libraries mapped into this process, so that what loading the plug-in
// brought in besides itself can be named.
#ifndef AUTHHOST_LOADED_MODULES_H
#define AUTHHOST_LOADED_MODULES_H

#include <stddef.h>

#include <string>
#include <vector>

namespace qelvux::authhost {

// Their file names, as the loader recorded them.
std::vector<std::string> loadedModules();

#ifdef _WIN32
// The path as UTF-8; one that is not UTF-16 (it holds a lone surrogate) has each unit past
// ASCII as three bytes in UTF-8's pattern instead: never valid UTF-8, so the report quotes it,
// no real path equals it, and no file opens under it.
std::string moduleName(const wchar_t *path, size_t length);
#endif

}  // namespace qelvux::authhost

#endif  // AUTHHOST_LOADED_MODULES_H
