// SPDX-License-Identifier: Apache-2.0
// plugin_file_posix.cpp - one descriptor from hashing to loading: the loader opens
// /proc/self/fd/N, which is that open file whatever has been renamed over its path since.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plugin_file_access.h"

namespace qelvux::authhost {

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
    file->size = static_cast<uint64_t>(status.st_size);
    file->modified =
        static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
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
    struct stat status;
    if (fstat(static_cast<int>(file.handle), &status) != 0) {
        return false;
    }
    int64_t modified =
        static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return static_cast<uint64_t>(status.st_size) == file.size && modified == file.modified;
}

void closePluginFile(PluginFile *file) {
    if (file->handle >= 0) {
        close(static_cast<int>(file->handle));
        file->handle = -1;
    }
}

}  // namespace qelvux::authhost
