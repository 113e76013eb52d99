// SPDX-License-Identifier: Apache-2.0
// plugin_file_access.h - the open plug-in file, and what each platform does with it: one file
// per platform implements these, plugin_file.cpp the rest.
#ifndef AUTHHOST_PLUGIN_FILE_ACCESS_H
#define AUTHHOST_PLUGIN_FILE_ACCESS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "model/plugin_facts.h"

namespace qelvux::authhost {

// A library of some 20 KB; anything near this is not the plug-in, and is not read at all.
constexpr uint64_t kMaxPluginFileBytes = uint64_t{16} * 1024 * 1024;

struct PluginFile {
    PluginFacts facts;
    // The open file, kept until the library is loaded. POSIX: a descriptor; Windows: a HANDLE
    // that denies writing, renaming and deleting meanwhile.
    intptr_t handle = -1;
    int64_t modified = 0;  // the modification time seen when it was opened
};

// Opens path (absolute, UTF-8), refuses anything but a regular file, and fills file->handle,
// size and modified. False with the reason.
bool openFileForInspection(const std::string &path, PluginFile *file, std::string *reason);

// Reads the whole open file from its start.
bool readOpenedFile(const PluginFile &file, std::vector<unsigned char> *bytes, std::string *reason);

// Makes the handle one to exactly the bytes hashed, which nothing can change before they are
// loaded. Linux: a sealed memory file holding them (the file itself where none can be made);
// Windows: the file itself, kept open with writing denied.
void pinHashedBytes(const std::vector<unsigned char> &bytes, PluginFile *file);

// The name to hand the loader so that it opens the file inspected, not whatever is at its path
// by then.
std::string pluginLoadPath(const PluginFile &file);

// Whether the loader, given pluginLoadPath, would open the file inspected. False with the reason
// where that name leads nowhere or elsewhere (on Linux, without /proc).
bool pluginLoadPathWorks(const PluginFile &file, std::string *error);

// After the load: false when the open file changed since it was hashed.
bool pluginFileUnchanged(const PluginFile &file);

void closePluginFile(PluginFile *file);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_PLUGIN_FILE_ACCESS_H
