// SPDX-License-Identifier: Apache-2.0
// plugin_file.h - which file --plugin names, and what it holds, so the report identifies the
// library that is really loaded: the file is opened once, hashed and inspected through that one
// handle, and loaded through it too.
#ifndef AUTHHOST_PLUGIN_FILE_H
#define AUTHHOST_PLUGIN_FILE_H

#include <stdint.h>

#include <string>

#include "model/library_image.h"

namespace qelvux::authhost {

// A library of some 20 KB; anything near this is not the plug-in, and is not read at all.
constexpr uint64_t kMaxPluginFileBytes = uint64_t{16} * 1024 * 1024;

struct PluginFile {
    std::string path;  // absolute
    uint64_t size = 0;
    std::string sha256;  // 64 hex digits
    LibraryImage image;
    // The open file, kept until the library is loaded. POSIX: a descriptor; Windows: a HANDLE
    // that denies writing, renaming and deleting meanwhile.
    intptr_t handle = -1;
    int64_t modified = 0;  // the modification time seen when it was opened
};

// A path given is a path: a bare name is the file in the current folder, never one the
// system's library search finds. False with a message when the file cannot be read, is not a
// regular file or is larger than kMaxPluginFileBytes; the handle stays open otherwise.
bool inspectPluginFile(const std::string &given, PluginFile *file, std::string *error);

// The name to hand the loader so that it opens the file inspected, not whatever is at its path
// by then.
std::string pluginLoadPath(const PluginFile &file);

// Whether the loader, given pluginLoadPath, would open the file inspected. False with the reason
// where that name leads nowhere or elsewhere (on Linux, without /proc).
bool pluginLoadPathWorks(const PluginFile &file, std::string *error);

// After the load: false when the open file changed since it was hashed.
bool pluginFileUnchanged(const PluginFile &file);

void closePluginFile(PluginFile *file);

// The SHA-256 of the file at path, for the other libraries the plug-in brings in. False when it
// cannot be read or is over kMaxPluginFileBytes.
bool hashFileAt(const std::string &path, uint64_t *size, std::string *sha256);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_PLUGIN_FILE_H
