// SPDX-License-Identifier: Apache-2.0
// plugin_file.h - which file --plugin names, and what it holds, so the report identifies the
// library that is really loaded.
#ifndef AUTHHOST_PLUGIN_FILE_H
#define AUTHHOST_PLUGIN_FILE_H

#include <stdint.h>

#include <string>

namespace qelvux::authhost {

struct PluginFile {
    std::string path;  // absolute
    uint64_t size = 0;
    std::string sha256;  // 64 hex digits
};

// A path given is a path: a bare name is the file in the current folder, never one the
// system's library search finds. False with a message when the file cannot be read.
bool inspectPluginFile(const std::string &given, PluginFile *file, std::string *error);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_PLUGIN_FILE_H
