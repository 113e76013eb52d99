// SPDX-License-Identifier: Apache-2.0
// version_resource_windows.cpp - read through the system's own reader of version resources,
// which maps the file as data and runs none of its code.
#include <windows.h>

#include <vector>

#include "run/version_resource.h"
#include "wide_text_windows.h"

namespace qelvux::authhost {
namespace {

constexpr size_t kMaxMark = 128;

// The string value name of the first translation, as printable ASCII appended to text.
bool appendString(const std::vector<unsigned char> &info, const wchar_t *name, std::string *text) {
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation *translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void **>(&translations), &length) ||
        length < sizeof(Translation)) {
        return false;
    }
    wchar_t query[64];
    swprintf(query, sizeof query / sizeof query[0], L"\\StringFileInfo\\%04x%04x\\%ls",
             translations[0].language, translations[0].codePage, name);
    wchar_t *value = nullptr;
    if (!VerQueryValueW(info.data(), query, reinterpret_cast<void **>(&value), &length) ||
        value == nullptr) {
        return false;
    }
    for (UINT i = 0; i < length && value[i] != L'\0'; ++i) {
        if (value[i] < 0x20 || value[i] > 0x7e || text->size() >= kMaxMark) {
            return false;
        }
        *text += static_cast<char>(value[i]);
    }
    return true;
}

}  // namespace

bool readVersionResource(const std::string &path, std::string *mark) {
    std::wstring name;
    if (!host::toWide(path.data(), path.size(), &name)) {
        return false;
    }
    DWORD unused = 0;
    DWORD size = GetFileVersionInfoSizeW(name.c_str(), &unused);
    if (size == 0) {
        return false;
    }
    std::vector<unsigned char> info(size);
    if (!GetFileVersionInfoW(name.c_str(), 0, size, info.data())) {
        return false;
    }
    std::string version;
    if (!appendString(info, L"FileVersion", &version) || version.empty()) {
        return false;
    }
    std::string comments;
    if (appendString(info, L"Comments", &comments) && comments.rfind("commit ", 0) == 0) {
        std::string withCommit = version + " (" + comments + ")";
        if (withCommit.size() <= kMaxMark) {
            version = withCommit;
        }
    }
    *mark = version;
    return true;
}

}  // namespace qelvux::authhost
