// SPDX-License-Identifier: Apache-2.0
// platform.h - the few operating-system services authhost needs beyond standard C++: the
// terminal, files only their owner may read, and where a file really is. One small file per
// platform implements them.
#ifndef AUTHHOST_PLATFORM_H
#define AUTHHOST_PLATFORM_H

#include <stddef.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "secret/secret_bytes.h"

namespace qelvux::authhost {

// The command line as UTF-8. False with a message when an argument cannot be converted.
bool commandLineArguments(int argc, char **argv, std::vector<std::string> *arguments,
                          std::string *error);

bool standardInputIsTerminal();
bool standardOutputIsTerminal();

// Binary, unbuffered standard input: the bytes arrive exactly, and no stdio buffer keeps a copy
// of a secret. False when the stream cannot be made so.
bool prepareStandardInput();

// Standard output in binary mode, for the raw token.
bool prepareStandardOutputForBytes();

// How long a pipe whose writer is still open may take to show its first byte before authhost
// ends without a word about it.
constexpr int kUnreadInputWaitMilliseconds = 500;

// Whether standard input, which nothing read, has bytes waiting: piped or redirected data that
// would otherwise vanish unnoticed.
bool standardInputHasUnreadData();

// Shows prompt on the terminal itself (not standard error, which may be redirected) and reads
// one line typed there with echo off, without its line end. Echo and the prompt come back after
// a stop and continue; an interrupt restores the terminal and ends the line first. False on end
// of input, a read error or text that is not UTF-8, with a message in *error.
bool readHiddenLine(const std::string &prompt, SecretBytes *line, std::string *error);

// Whether path can take the token: its folder exists and is writable, and path is not a
// symbolic link or anything but a regular file. Asked before any secret is read.
bool checkPrivateFileTarget(const std::string &path, std::string *error);

// Writes the bytes to a new file that only its owner may read, in path's folder, then renames it
// over path: whoever held the old file keeps only the old bytes, and a symbolic link put at path
// is replaced, not followed.
bool writePrivateFile(const std::string &path, const unsigned char *data, size_t size,
                      std::string *error);

// fopen for a UTF-8 path.
FILE *openFile(const std::string &path, const char *mode);

// Opens a regular file for reading, binary; anything else (a FIFO, whose open would wait for a
// writer, a device, a folder) is refused with a message and null.
FILE *openRegularFile(const std::string &path, std::string *error);

// The absolute path of an existing regular file, links resolved.
bool absoluteFilePath(const std::string &path, std::string *absolute, std::string *error);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_PLATFORM_H
