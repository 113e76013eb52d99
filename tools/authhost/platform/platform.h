// SPDX-License-Identifier: Apache-2.0
// platform.h - the few operating-system services authhost needs beyond standard C++: the
// terminal, files only their owner may read, and where a file really is. One small file per
// platform implements them; they give the system's reasons, and their callers word them.
#ifndef AUTHHOST_PLATFORM_H
#define AUTHHOST_PLATFORM_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/line_reader.h"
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
// of input, a read error or text that is not UTF-8.
bool readHiddenLine(const std::string &prompt, SecretBytes *line, PromptFailure *failure);

// What the prompt is shown on: "terminal", "console".
extern const char kPromptDevice[];

// What is wrong with a path or a file made beside it, for the caller to word (run/
// private_file.cpp), with the system's own reason where one applies.
enum class PathProblem {
    kSystem,
    kNotAFolder,
    kNoFolder,  // missing, or not a folder
    kFolderNotWritable,
    kSymbolicLink,
    kNotRegular,
    kStickyOwner,  // another user's file in a sticky folder
    kCannotOpen,
    kUnresolved,
    kNoAccessList,
    kRefused,
    kWriteFailed,
    kNotReplaced,
};

struct PathFailure {
    PathProblem problem = PathProblem::kSystem;
    std::string system;
};

// False, with *failure set: the platform files' way to fail.
inline bool failWith(PathFailure *failure, PathProblem problem, std::string system = "") {
    *failure = {problem, std::move(system)};
    return false;
}

// Whether path can take the token: its folder exists and is writable, and path is not a
// symbolic link or anything but a regular file. Asked before any secret is read.
bool privateFileTargetFits(const std::string &path, PathFailure *failure);

// The folder path is in: "." for a bare name, the root with its separator.
std::string folderOf(const std::string &path);

struct NewFile {
    std::string path;
    intptr_t handle = -1;
};

// A file that did not exist, in folder, that only its owner may open.
bool createOwnerOnlyFile(const std::string &folder, NewFile *file, PathFailure *failure);

// All the bytes, then the file closed: false when either fails.
bool writeAndClose(NewFile *file, const unsigned char *data, size_t size, PathFailure *failure);

// The file moved over path in one step: a link at path is replaced, not followed.
bool replaceFile(const NewFile &file, const std::string &path, PathFailure *failure);

void removeFile(const std::string &path);

// Creates a file in folder as createOwnerOnlyFile does and removes it at once, through its own
// handle where the platform allows (a file only its owner may open cannot always be deleted by
// name). False when the folder does not take one.
bool makeAndRemoveFile(const std::string &folder, PathFailure *failure);

// fopen for a UTF-8 path.
FILE *openFile(const std::string &path, const char *mode);

// Opens a regular file for reading, binary; anything else (a FIFO, whose open would wait for a
// writer, a device, a folder) is refused with null.
FILE *openRegularFile(const std::string &path, PathFailure *failure);

// The absolute path of an existing regular file, links resolved.
bool absoluteFilePath(const std::string &path, std::string *absolute, PathFailure *failure);

// "signal 11 (Segmentation fault)"; on Windows the exception code.
std::string signalDescription(int value);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_PLATFORM_H
