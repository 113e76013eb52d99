// SPDX-License-Identifier: Apache-2.0
// dynamic_library_posix.cpp - dlopen and dlsym.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include "dynamic_library.h"

namespace qelvux::host {

// Opens, searches and closes the plug-in through the dynamic loader, and finds the executable's
// folder through Linux's /proc. The handle openLibrary returns is the one librarySymbol and
// closeLibrary take.
const char *pluginFileName() {
    return "QELVUXAUTH64.so";
}

void *openLibrary(const std::string &path, std::string *error) {
    // RTLD_LOCAL: the plug-in's symbols must not leak into the host's namespace.
    void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // dlerror clears its message when read, so it is called once and the result kept.
        const char *message = dlerror();
        *error = message != nullptr ? message : "cannot load " + path;
    }
    return library;
}

void *librarySymbol(void *library, const char *name) {
    return dlsym(library, name);
}

void closeLibrary(void *library) {
    if (library != nullptr) {
        dlclose(library);
    }
}

std::string executableDirectory() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return std::string();
    }
    // readlink writes no terminating zero, so the returned length sets the end.
    std::string full(path, static_cast<size_t>(length));
    // Keeps the slash: /opt/a/run gives /opt/a/. Without a slash, npos + 1 is 0 and the result is
    // empty.
    return full.substr(0, full.rfind('/') + 1);
}

}  // namespace qelvux::host
