// SPDX-License-Identifier: Apache-2.0
// plugin_file_posix.cpp - one descriptor from hashing to loading: the loader opens
// /proc/self/fd/N, which on Linux is a sealed memory copy of the bytes hashed, so neither a file
// renamed over the path nor a write to the file itself changes what runs.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "run/plugin_file_access.h"
#include "run/version_resource.h"

namespace qelvux::authhost {
namespace {

int64_t modifiedAt(const struct stat &status) {
    return static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

}  // namespace

bool openFileForInspection(const std::string &path, PluginFile *file, std::string *reason) {
    // O_NONBLOCK: a FIFO put at the path must not hold authhost up; it is refused below.
    int descriptor = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        *reason = strerror(errno);
        return false;
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        *reason = "not a regular file";
        close(descriptor);
        return false;
    }
    file->handle = descriptor;
    file->facts.size = static_cast<uint64_t>(status.st_size);
    file->modified = modifiedAt(status);
    return true;
}

bool readOpenedFile(const PluginFile &file, std::vector<unsigned char> *bytes,
                    std::string *reason) {
    int descriptor = static_cast<int>(file.handle);
    bytes->clear();
    unsigned char chunk[16384];
    off_t offset = 0;
    for (;;) {
        ssize_t count = pread(descriptor, chunk, sizeof chunk, offset);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            *reason = std::string("cannot be read: ") + strerror(errno);
            return false;
        }
        if (count == 0) {
            return true;
        }
        bytes->insert(bytes->end(), chunk, chunk + count);
        offset += count;
        if (bytes->size() > kMaxPluginFileBytes) {
            *reason = "grew beyond " + std::to_string(kMaxPluginFileBytes) + " bytes while read";
            return false;
        }
    }
}

void pinHashedBytes(const std::vector<unsigned char> &bytes, PluginFile *file) {
#if defined(__linux__)
    // Where no copy can be made (no memory files, a file size limit), the file itself is
    // loaded, and a change to it is still seen by its size and time.
    // Through syscall(): glibc's memfd_create is a 2.27 symbol, past the C library floor the
    // release promises.
    int pinned = static_cast<int>(
        syscall(SYS_memfd_create, "authhost-plugin", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (pinned < 0) {
        return;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = write(pinned, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break;
        }
        done += static_cast<size_t>(written);
    }
    struct stat status;
    if (done != bytes.size() ||
        fcntl(pinned, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0 ||
        fstat(pinned, &status) != 0) {
        close(pinned);
        return;
    }
    // The file itself is done with: what is loaded is the copy, which no one can write. It
    // takes the file's descriptor number, so messages name the same /proc/self/fd/N.
    int original = static_cast<int>(file->handle);
    if (dup3(pinned, original, O_CLOEXEC) == original) {
        close(pinned);
        pinned = original;
    } else {
        closePluginFile(file);
    }
    file->handle = pinned;
    file->modified = modifiedAt(status);
#else
    (void)bytes;
    (void)file;
#endif
}

std::string pluginLoadPath(const PluginFile &file) {
    return "/proc/self/fd/" + std::to_string(file.handle);
}

bool pluginLoadPathWorks(const PluginFile &file, std::string *error) {
    // A /proc of another process namespace, or a file put at that path, is not the open file.
    std::string path = pluginLoadPath(file);
    struct stat named;
    struct stat opened;
    if (stat(path.c_str(), &named) == 0 && fstat(static_cast<int>(file.handle), &opened) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
        return true;
    }
    *error = "/proc is needed and is not mounted here: authhost loads the file it hashed through " +
             path + ", which does not lead to it; mount /proc (mount -t proc proc /proc)";
    return false;
}

bool pluginFileUnchanged(const PluginFile &file) {
#if defined(__linux__)
    // The sealed copy cannot change; its time can, for a write refused by the seal still
    // touches it.
    constexpr int kSealed = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
    int seals = fcntl(static_cast<int>(file.handle), F_GET_SEALS);
    if (seals >= 0 && (seals & kSealed) == kSealed) {
        return true;
    }
#endif
    struct stat status;
    if (fstat(static_cast<int>(file.handle), &status) != 0) {
        return false;
    }
    return static_cast<uint64_t>(status.st_size) == file.facts.size &&
           modifiedAt(status) == file.modified;
}

bool readVersionResource(const std::string &, std::string *) {
    // An ELF library's version is in its note, which the inspection of its image reads.
    return false;
}

void closePluginFile(PluginFile *file) {
    if (file->handle >= 0) {
        close(static_cast<int>(file->handle));
        file->handle = -1;
    }
}

}  // namespace qelvux::authhost
