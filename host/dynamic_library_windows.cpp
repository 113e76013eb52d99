// SPDX-License-Identifier: Apache-2.0
// dynamic_library_windows.cpp - LoadLibrary and GetProcAddress.
#include <windows.h>

#include <string>

#include "dynamic_library.h"

namespace qelvux::host {
namespace {

// Paths travel as UTF-8 and reach the system as UTF-16, so no code page can mangle them.
std::wstring toWide(const std::string &text) {
    int count =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), count);
    return wide;
}

std::string toUtf8(const std::wstring &wide) {
    int count = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, nullptr);
    std::string text(static_cast<size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), count,
                        nullptr, nullptr);
    return text;
}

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
    std::string text = toUtf8(message);
    return (text.empty() ? "error" : text) + " (" + std::to_string(code) + ")";
}

// A path with a folder in it is taken as it stands, relative to the current directory as dlopen
// takes it.
std::wstring resolvedPath(const std::string &path) {
    std::wstring wide = toWide(path);
    if (path.find_first_of("\\/") == std::string::npos) {
        return wide;
    }
    DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return wide;
    }
    std::wstring full(size, L'\0');
    DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) {
        return wide;
    }
    full.resize(length);
    return full;
}

}  // namespace

const char *pluginFileName() {
    return "QELVUXAUTH64.dll";
}

void *openLibrary(const std::string &path, std::string *error) {
    // A bare name is looked for in the application's folder and System32 only, never in the
    // current directory or on PATH, so a planted copy is not picked up.
    std::wstring resolved = resolvedPath(path);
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
    return toUtf8(path.substr(0, path.find_last_of(L"\\/") + 1));
}

}  // namespace qelvux::host
