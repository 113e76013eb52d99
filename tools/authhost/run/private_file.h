// SPDX-License-Identifier: Apache-2.0
// private_file.h - what each platform supplies for the token file, which private_file.cpp
// writes the same way everywhere: a new owner-only file beside the target, moved over it.
#ifndef AUTHHOST_PRIVATE_FILE_H
#define AUTHHOST_PRIVATE_FILE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace qelvux::authhost {

// The folder path is in: "." for a bare name, the root with its separator.
std::string folderOf(const std::string &path);

struct NewFile {
    std::string path;
    intptr_t handle = -1;
};

// A file that did not exist, in folder, that only its owner may open.
bool createOwnerOnlyFile(const std::string &folder, NewFile *file, std::string *reason);

// All the bytes, then the file closed: false with the reason when either fails.
bool writeAndClose(NewFile *file, const unsigned char *data, size_t size, std::string *reason);

// The file moved over path in one step: a link at path is replaced, not followed.
bool replaceFile(const NewFile &file, const std::string &path, std::string *reason);

void removeFile(const std::string &path);

// Creates a file in folder as createOwnerOnlyFile does and removes it at once, through its own
// handle where the platform allows (a file only its owner may open cannot always be deleted by
// name). False with the reason when the folder does not take one.
bool makeAndRemoveFile(const std::string &folder, std::string *reason);

// Makes and removes a file beside path, the way writePrivateFile makes its own: what the folder
// refuses (read-only, gone, out of space for names) is refused before any secret is read.
bool probePrivateFileFolder(const std::string &path, std::string *error);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_PRIVATE_FILE_H
