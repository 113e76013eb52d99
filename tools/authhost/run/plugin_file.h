// SPDX-License-Identifier: Apache-2.0
// plugin_file.h - which file --plugin names, and what it holds, so the report identifies the
// library that is really loaded: the file is opened once, hashed and inspected through that one
// handle, and loaded through it too.
#ifndef AUTHHOST_PLUGIN_FILE_H
#define AUTHHOST_PLUGIN_FILE_H

#include <stdint.h>

#include <string>

#include "run/plugin_file_access.h"

namespace qelvux::authhost {

// A path given is a path: a bare name is the file in the current folder, never one the
// system's library search finds. False with a message when the file cannot be read, is not a
// regular file or is larger than kMaxPluginFileBytes; the handle stays open otherwise.
bool inspectPluginFile(const std::string &given, PluginFile *file, std::string *error);

// The SHA-256 of the file at path, for the other libraries the plug-in brings in. False when it
// cannot be read or is over kMaxPluginFileBytes.
bool hashFileAt(const std::string &path, uint64_t *size, std::string *sha256);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_PLUGIN_FILE_H
