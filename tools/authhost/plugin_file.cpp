// SPDX-License-Identifier: Apache-2.0
// plugin_file.cpp - the path made absolute first, so the loader sees a path and searches nothing.
#include "plugin_file.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "platform.h"
#include "sha256.h"

namespace qelvux::authhost {

bool inspectPluginFile(const std::string &given, PluginFile *file, std::string *error) {
    if (!absoluteFilePath(given, &file->path, error)) {
        return false;
    }
    FILE *stream = openFile(file->path, "rb");
    if (stream == nullptr) {
        *error = given + ": " + strerror(errno);
        return false;
    }
    Sha256 digest;
    unsigned char chunk[16384];
    size_t count = 0;
    while ((count = fread(chunk, 1, sizeof chunk, stream)) > 0) {
        digest.update(chunk, count);
        file->size += count;
    }
    bool ok = ferror(stream) == 0;
    // Read only: a failing close loses nothing.
    (void)fclose(stream);
    if (!ok) {
        *error = given + ": cannot be read";
        return false;
    }
    file->sha256 = digest.hexDigest();
    return true;
}

}  // namespace qelvux::authhost
