// SPDX-License-Identifier: Apache-2.0
// private_file.cpp - the token file's one algorithm over the platform's primitives: whoever
// held the old file keeps only the old bytes, and a failure leaves the old file and no new one.
#include "run/private_file.h"

#include "platform/end_signals.h"
#include "platform/platform.h"
#include "output/text_quote.h"

namespace qelvux::authhost {

std::string folderOf(const std::string &path) {
#ifdef _WIN32
    size_t slash = path.find_last_of("\\/");
    bool root = slash != std::string::npos && (slash == 0 || path[slash - 1] == ':');
#else
    size_t slash = path.rfind('/');
    bool root = slash == 0;
#endif
    if (slash == std::string::npos) {
        return ".";
    }
    return path.substr(0, root ? slash + 1 : slash);
}

namespace {

// A new file that an end signal removes, as every failure does: nothing of the token outlives
// authhost but the finished file.
bool createGuardedFile(const std::string &folder, NewFile *file, std::string *reason) {
    blockEndSignals();
    bool created = createOwnerOnlyFile(folder, file, reason);
    if (!created) {
        unguardTemporaryFile();
        return false;
    }
    guardTemporaryFile(file->path);
    return true;
}

}  // namespace

bool probePrivateFileFolder(const std::string &path, std::string *error) {
    std::string reason;
    if (!makeAndRemoveFile(folderOf(path), &reason)) {
        *error = printableOrQuoted(path) + ": cannot create a file beside it: " + reason;
        return false;
    }
    return true;
}

bool writePrivateFile(const std::string &path, const unsigned char *data, size_t size,
                      std::string *error) {
    NewFile file;
    std::string reason;
    if (!createGuardedFile(folderOf(path), &file, &reason)) {
        *error = printableOrQuoted(path) + ": cannot create a file beside it: " + reason;
        return false;
    }
    bool ok = writeAndClose(&file, data, size, &reason) && replaceFile(file, path, &reason);
    if (!ok) {
        removeFile(file.path);
        *error = printableOrQuoted(path) + ": " + reason;
    }
    unguardTemporaryFile();
    return ok;
}

}  // namespace qelvux::authhost
