// SPDX-License-Identifier: Apache-2.0
// private_file.h - the token file, written the same way everywhere over the platform's
// primitives: a new owner-only file beside the target, moved over it; and the words for what
// the platform finds wrong with a path, which every reader of files in run/ uses.
#ifndef AUTHHOST_PRIVATE_FILE_H
#define AUTHHOST_PRIVATE_FILE_H

#include <stddef.h>

#include <string>

#include "platform/platform.h"

namespace qelvux::authhost {

// "path: what is wrong", the path quoted where it needs to be.
std::string describePathFailure(const std::string &path, const PathFailure &failure);

// Whether path can take the token (privateFileTargetFits), and its folder a file made the way
// writePrivateFile makes its own: what the folder refuses (read-only, gone, out of space for
// names) is refused before any secret is read. False with the message.
bool checkPrivateFileTarget(const std::string &path, std::string *error);

// Writes the bytes to a new file that only its owner may read, in path's folder, then renames it
// over path: whoever held the old file keeps only the old bytes, and a symbolic link put at path
// is replaced, not followed.
bool writePrivateFile(const std::string &path, const unsigned char *data, size_t size,
                      std::string *error);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_PRIVATE_FILE_H
