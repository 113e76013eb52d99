// SPDX-License-Identifier: Apache-2.0
// plugin_file_windows.cpp - the file stays open from hashing to loading with writing, renaming
// and deleting denied to everyone else, so the loader maps the bytes that were hashed.
#include <windows.h>

#include "platform/error_text_windows.h"
#include "run/plugin_file_access.h"
#include "wide_text_windows.h"

namespace qelvux::authhost {
namespace {

bool fileFacts(HANDLE file, uint64_t *size, int64_t *modified) {
    BY_HANDLE_FILE_INFORMATION facts;
    if (!GetFileInformationByHandle(file, &facts)) {
        return false;
    }
    *size = (static_cast<uint64_t>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow;
    *modified =
        static_cast<int64_t>((static_cast<uint64_t>(facts.ftLastWriteTime.dwHighDateTime) << 32) |
                             facts.ftLastWriteTime.dwLowDateTime);
    return (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

bool openFileForInspection(const std::string &path, PluginFile *file, std::string *reason) {
    std::wstring name;
    if (!host::toWide(path.data(), path.size(), &name)) {
        *reason = host::kNotUtf8Path;
        return false;
    }
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *reason = "cannot be opened: " + windowsErrorText(GetLastError());
        return false;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK ||
        !fileFacts(handle, &file->facts.size, &file->modified)) {
        *reason = "not a regular file";
        CloseHandle(handle);
        return false;
    }
    file->handle = reinterpret_cast<intptr_t>(handle);
    return true;
}

bool readOpenedFile(const PluginFile &file, std::vector<unsigned char> *bytes,
                    std::string *reason) {
    HANDLE handle = reinterpret_cast<HANDLE>(file.handle);
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) {
        *reason = "cannot be read";
        return false;
    }
    bytes->clear();
    unsigned char chunk[16384];
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(handle, chunk, sizeof chunk, &count, nullptr)) {
            *reason = "cannot be read: " + windowsErrorText(GetLastError());
            return false;
        }
        if (count == 0) {
            return true;
        }
        bytes->insert(bytes->end(), chunk, chunk + count);
        if (bytes->size() > kMaxPluginFileBytes) {
            *reason = "grew beyond " + std::to_string(kMaxPluginFileBytes) + " bytes while read";
            return false;
        }
    }
}

void pinHashedBytes(const std::vector<unsigned char> &, PluginFile *) {
    // Opened without write or delete sharing, and kept open until the load.
}

std::string pluginLoadPath(const PluginFile &file) {
    return file.facts.path;
}

bool pluginLoadPathWorks(const PluginFile &, std::string *) {
    // The path itself, whose file the open handle keeps from being replaced.
    return true;
}

bool pluginFileUnchanged(const PluginFile &file) {
    uint64_t size = 0;
    int64_t modified = 0;
    return fileFacts(reinterpret_cast<HANDLE>(file.handle), &size, &modified) &&
           size == file.facts.size && modified == file.modified;
}

void closePluginFile(PluginFile *file) {
    if (file->handle != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(file->handle));
        file->handle = -1;
    }
}

}  // namespace qelvux::authhost
