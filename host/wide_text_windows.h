// SPDX-License-Identifier: Apache-2.0
// wide_text_windows.h - UTF-8, as the tools keep text, to and from UTF-16, as Windows takes it.
// Strict: what is not text fails rather than becoming U+FFFD, so a path names its file or none.
#ifndef QELVUX_HOST_WIDE_TEXT_WINDOWS_H
#define QELVUX_HOST_WIDE_TEXT_WINDOWS_H

#include <limits.h>
#include <windows.h>

#include <string>

namespace qelvux::host {

// Why a path that toWide refuses opens nothing, in every message that says so.
constexpr char kNotUtf8Path[] = "not valid UTF-8, so it names no file";

// The system's converters count in int: longer text fails before it reaches them.
template <class In, class Out, class Convert>
bool convertText(const In *in, size_t size, Out *out, Convert convert) {
    out->clear();
    int count = size == 0 || size > INT_MAX ? 0 : convert(in, static_cast<int>(size), nullptr, 0);
    if (count <= 0) {
        return size == 0;
    }
    out->resize(static_cast<size_t>(count));
    if (convert(in, static_cast<int>(size), &(*out)[0], count) == count) {
        return true;
    }
    out->clear();
    return false;
}

// False, with *wide empty, when the size bytes at text are not UTF-8.
inline bool toWide(const char *text, size_t size, std::wstring *wide) {
    return convertText(text, size, wide, [](const char *in, int count, wchar_t *out, int room) {
        return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in, count, out, room);
    });
}

// False, with *text empty, when the units are not UTF-16. Text: a std::string, or wiped storage.
template <class Text>
bool toUtf8(const wchar_t *wide, size_t size, Text *text) {
    return convertText(wide, size, text, [](const wchar_t *in, int count, char *out, int room) {
        return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, in, count, out, room, nullptr,
                                   nullptr);
    });
}

}  // namespace qelvux::host

#endif  // QELVUX_HOST_WIDE_TEXT_WINDOWS_H
