// SPDX-License-Identifier: Apache-2.0
// plugin_file_access.h - the platform half of plugin_file.cpp: one file per platform.
#ifndef AUTHHOST_PLUGIN_FILE_ACCESS_H
#define AUTHHOST_PLUGIN_FILE_ACCESS_H

#include <string>
#include <vector>

#include "run/plugin_file.h"

namespace qelvux::authhost {

// Opens path (absolute, UTF-8), refuses anything but a regular file, and fills file->handle,
// size and modified. False with the reason.
bool openFileForInspection(const std::string &path, PluginFile *file, std::string *reason);

// Reads the whole open file from its start.
bool readOpenedFile(const PluginFile &file, std::vector<unsigned char> *bytes, std::string *reason);

// Makes the handle one to exactly the bytes hashed, which nothing can change before they are
// loaded. Linux: a sealed memory file holding them (the file itself where none can be made);
// Windows: the file itself, kept open with writing denied.
void pinHashedBytes(const std::vector<unsigned char> &bytes, PluginFile *file);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_PLUGIN_FILE_ACCESS_H
