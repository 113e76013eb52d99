// SPDX-License-Identifier: Apache-2.0
// error_text_windows.cpp - FormatMessageW in the user's language, insertions left as they are (no
// arguments are at hand), the closing line end and full stop dropped so the text fits a line.
#include "platform/error_text_windows.h"

#include <windows.h>

#include "wide_text_windows.h"

namespace qelvux::authhost {

std::string windowsErrorText(unsigned long code) {
    wchar_t *buffer = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    std::wstring message(buffer != nullptr ? buffer : L"", buffer != nullptr ? length : 0);
    LocalFree(buffer);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    std::string text;
    host::toUtf8(message.data(), message.size(), &text);
    return (text.empty() ? "unknown error" : text) + " (error " + std::to_string(code) + ")";
}

bool transientStartError(unsigned long code) {
    switch (code) {
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
        case ERROR_NO_SYSTEM_RESOURCES:
        case ERROR_COMMITMENT_LIMIT:
        case ERROR_INTERNAL_ERROR:  // 1359, seen under load
            return true;
        default:
            return false;
    }
}

}  // namespace qelvux::authhost
