// SPDX-License-Identifier: Apache-2.0
// dynamic_library.h - the host's view of the operating system's module loader: one small file
// per platform implements it.
#ifndef QELVUX_HOST_DYNAMIC_LIBRARY_H
#define QELVUX_HOST_DYNAMIC_LIBRARY_H

#include <string>

namespace qelvux::host {

// The plug-in's file name on this platform, as the host looks for it.
const char *pluginFileName();

// Null on failure, with the system's own message in *error.
void *openLibrary(const std::string &path, std::string *error);

// Null when the module has no such export.
void *librarySymbol(void *library, const char *name);

void closeLibrary(void *library);

// The folder of the running executable, with a trailing separator; empty when unknown.
std::string executableDirectory();

}  // namespace qelvux::host

#endif  // QELVUX_HOST_DYNAMIC_LIBRARY_H
