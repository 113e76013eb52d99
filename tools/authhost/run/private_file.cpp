// SPDX-License-Identifier: Apache-2.0
// private_file.cpp - the token file's one algorithm over the platform's primitives: whoever
// held the old file keeps only the old bytes, and a failure leaves the old file and no new one.
#include "run/private_file.h"

#include "output/text_quote.h"
#include "platform/end_signals.h"
#include "platform/platform.h"

namespace qelvux::authhost {

namespace {

// Each problem's words, in PathProblem's order: "%s" stands for the system's reason and "%q"
// for the folder, quoted where it needs to be.
constexpr const char *kPathProblemTexts[] = {
    "%s",
    "%q is not a folder",
    "no folder %q",
    "the folder %q is not writable: %s",
    "a symbolic link; authhost does not write through one",
    "not a regular file",
    "belongs to another user, and the sticky folder lets only its owner replace it",
    "cannot be opened: %s",
    "cannot be resolved",
    "cannot make an owner-only access list",
    "the system refused: %s",
    "the write failed: %s",
    "cannot replace it: %s",
};

std::string problemText(const std::string &path, const PathFailure &failure) {
    std::string folder = folderOf(path);
    std::string text;
    for (const char *c = kPathProblemTexts[static_cast<size_t>(failure.problem)]; *c != 0; ++c) {
        if (*c != '%') {
            text += *c;
        } else {
            ++c;
            text += *c == 's' ? failure.system : printableOrQuoted(folder);
        }
    }
    return text;
}

std::string cannotCreateBeside(const std::string &path, const PathFailure &failure) {
    return printableOrQuoted(path) +
           ": cannot create a file beside it: " + problemText(path, failure);
}

}  // namespace

std::string describePathFailure(const std::string &path, const PathFailure &failure) {
    return printableOrQuoted(path) + ": " + problemText(path, failure);
}

namespace {

// A new file that an end signal removes, as every failure does: nothing of the token outlives
// authhost but the finished file.
bool createGuardedFile(const std::string &folder, NewFile *file, PathFailure *failure) {
    blockEndSignals();
    bool created = createOwnerOnlyFile(folder, file, failure);
    if (!created) {
        unguardTemporaryFile();
        return false;
    }
    guardTemporaryFile(file->path);
    return true;
}

}  // namespace

bool checkPrivateFileTarget(const std::string &path, std::string *error) {
    PathFailure failure;
    if (!privateFileTargetFits(path, &failure)) {
        *error = describePathFailure(path, failure);
        return false;
    }
    if (!makeAndRemoveFile(folderOf(path), &failure)) {
        *error = cannotCreateBeside(path, failure);
        return false;
    }
    return true;
}

bool writePrivateFile(const std::string &path, const unsigned char *data, size_t size,
                      std::string *error) {
    NewFile file;
    PathFailure failure;
    if (!createGuardedFile(folderOf(path), &file, &failure)) {
        *error = cannotCreateBeside(path, failure);
        return false;
    }
    bool ok = writeAndClose(&file, data, size, &failure) && replaceFile(file, path, &failure);
    if (!ok) {
        removeFile(file.path);
        *error = describePathFailure(path, failure);
    }
    unguardTemporaryFile();
    return ok;
}

}  // namespace qelvux::authhost
