// SPDX-License-Identifier: Apache-2.0
// dynamic_library_windows.cpp - LoadLibrary and GetProcAddress.
#include <windows.h>

#include <string>

#include "dynamic_library.h"
#include "wide_text_windows.h"

namespace qelvux::host {
namespace {

// subject fills the message's insertions ("%1 is not a valid Win32 application"): each of them,
// so that a message with more than one never reads past the arguments.
std::string systemMessage(DWORD code, const std::wstring &subject) {
    DWORD_PTR arguments[9];
    for (DWORD_PTR &argument : arguments) {
        argument = reinterpret_cast<DWORD_PTR>(subject.c_str());
    }
    wchar_t *buffer = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0,
        reinterpret_cast<va_list *>(arguments));
    std::wstring message(buffer != nullptr ? buffer : L"", length);
    LocalFree(buffer);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    std::string text;
    toUtf8(message.data(), message.size(), &text);
    return (text.empty() ? "error" : text) + " (" + std::to_string(code) + ")";
}

// A path with a folder in it is taken as it stands, relative to the current directory as dlopen
// takes it. UTF-16 from UTF-8, so no code page mangles it; false when the path is not UTF-8.
bool resolvedPath(const std::string &path, std::wstring *resolved) {
    if (!toWide(path.data(), path.size(), resolved)) {
        return false;
    }
    if (path.find_first_of("\\/") == std::string::npos) {
        return true;
    }
    DWORD size = GetFullPathNameW(resolved->c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    DWORD length = size == 0 ? 0 : GetFullPathNameW(resolved->c_str(), size, full.data(), nullptr);
    if (length != 0 && length < size) {
        full.resize(length);
        *resolved = full;
    }
    return true;
}

}  // namespace

const char *pluginFileName() {
    return "QELVUXAUTH64.dll";
}

void *openLibrary(const std::string &path, std::string *error) {
    // A bare name is looked for in the application's folder and System32 only, never in the
    // current directory or on PATH, so a planted copy is not picked up.
    std::wstring resolved;
    if (!resolvedPath(path, &resolved)) {
        *error = path + ": " + kNotUtf8Path;
        return nullptr;
    }
    HMODULE library = LoadLibraryExW(resolved.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (library == nullptr) {
        DWORD code = GetLastError();
        *error = path + ": " + systemMessage(code, resolved);
    }
    return reinterpret_cast<void *>(library);
}

void *librarySymbol(void *library, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void *library) {
    if (library != nullptr) {
        FreeLibrary(static_cast<HMODULE>(library));
    }
}

std::string executableDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return std::string();
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    // Not UTF-16 (a lone surrogate): unknown, as no UTF-8 path names that folder.
    std::string folder;
    toUtf8(path.data(), path.find_last_of(L"\\/") + 1, &folder);
    return folder;
}

}  // namespace qelvux::host
