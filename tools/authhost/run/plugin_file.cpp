// SPDX-License-Identifier: Apache-2.0
// plugin_file.cpp - the path made absolute first, so the loader sees a path and searches nothing;
// the bytes read once, for the hash and the header alike.
#include "run/plugin_file.h"

#include <vector>

#include "model/sha256.h"
#include "output/text_quote.h"
#include "platform/platform.h"
#include "run/private_file.h"
#include "run/version_resource.h"

namespace qelvux::authhost {

bool inspectPluginFile(const std::string &given, PluginFile *file, std::string *error) {
    PathFailure failure;
    if (!absoluteFilePath(given, &file->facts.path, &failure)) {
        *error = describePathFailure(given, failure);
        return false;
    }
    std::string reason;
    if (!openFileForInspection(file->facts.path, file, &reason)) {
        *error = printableOrQuoted(given) + ": " + reason;
        return false;
    }
    if (file->facts.size > kMaxPluginFileBytes) {
        *error = printableOrQuoted(given) + ": " + std::to_string(file->facts.size) +
                 " bytes; a plug-in library is far smaller, and files over " +
                 std::to_string(kMaxPluginFileBytes) + " bytes are not read";
        closePluginFile(file);
        return false;
    }
    std::vector<unsigned char> bytes;
    if (!readOpenedFile(*file, &bytes, &reason)) {
        *error = printableOrQuoted(given) + ": " + reason;
        closePluginFile(file);
        return false;
    }
    file->facts.size = bytes.size();
    pinHashedBytes(bytes, file);
    Sha256 digest;
    digest.update(bytes.data(), bytes.size());
    file->facts.sha256 = digest.hexDigest();
    file->facts.image = inspectLibraryImage(bytes.data(), bytes.size());
    // A DLL carries its version in its version resource.
    LibraryImage &image = file->facts.image;
    if (!image.hasVersionMark) {
        image.hasVersionMark = readVersionResource(file->facts.path, &image.versionMark);
    }
    return true;
}

bool hashFileAt(const std::string &path, uint64_t *size, std::string *sha256) {
    PluginFile other;
    std::string reason;
    if (!openFileForInspection(path, &other, &reason) || other.facts.size > kMaxPluginFileBytes) {
        closePluginFile(&other);
        return false;
    }
    std::vector<unsigned char> bytes;
    bool ok = readOpenedFile(other, &bytes, &reason);
    closePluginFile(&other);
    if (!ok) {
        return false;
    }
    Sha256 digest;
    digest.update(bytes.data(), bytes.size());
    *size = bytes.size();
    *sha256 = digest.hexDigest();
    return true;
}

}  // namespace qelvux::authhost
