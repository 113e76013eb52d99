// SPDX-License-Identifier: Apache-2.0
// platform_windows.cpp - console, command line, private files and exception codes on Windows. Text
// crosses the system boundary as UTF-16 and lives in authhost as UTF-8, so no code page changes it:
// the same input gives the same token bytes as on Linux.
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include "platform/line_reader.h"
#include "platform/platform.h"
#include "platform/error_text_windows.h"
#include "wide_text_windows.h"

namespace qelvux::authhost {
namespace {

// The empty name, which every call refuses, for a path that is not UTF-8: never one with U+FFFD.
std::wstring widePath(const std::string &path) {
    std::wstring wide;
    host::toWide(path.data(), path.size(), &wide);
    return wide;
}

}  // namespace

bool commandLineArguments(int, char **, std::vector<std::string> *arguments, std::string *error) {
    // argv is in the ANSI code page, which has no room for most of Unicode.
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        *error = "cannot read the command line";
        return false;
    }
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        std::string argument;
        ok = host::toUtf8(wide[i], wcslen(wide[i]), &argument);
        if (!ok) {
            *error = "argument " + std::to_string(i) + " is not valid Unicode text";
        }
        arguments->push_back(argument);
    }
    LocalFree(wide);
    return ok;
}

bool standardInputIsTerminal() {
    return _isatty(_fileno(stdin)) != 0;
}

bool standardOutputIsTerminal() {
    return _isatty(_fileno(stdout)) != 0;
}

bool prepareStandardInput() {
    return _setmode(_fileno(stdin), _O_BINARY) != -1 && setvbuf(stdin, nullptr, _IONBF, 0) == 0;
}

bool prepareStandardOutputForBytes() {
    return _setmode(_fileno(stdout), _O_BINARY) != -1;
}

bool standardInputHasUnreadData() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    switch (GetFileType(input)) {
        case FILE_TYPE_PIPE: {
            // A writer still open may not have had its turn yet: it gets a moment. A writer that
            // has gone makes PeekNamedPipe fail.
            for (int waited = 0;; waited += 10) {
                DWORD available = 0;
                if (PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) == 0) {
                    return false;
                }
                if (available > 0) {
                    return true;
                }
                if (waited >= kUnreadInputWaitMilliseconds) {
                    return false;
                }
                Sleep(10);
            }
        }
        case FILE_TYPE_DISK: {
            LARGE_INTEGER size, at, zero;
            zero.QuadPart = 0;
            return GetFileSizeEx(input, &size) != 0 &&
                   SetFilePointerEx(input, zero, &at, FILE_CURRENT) != 0 &&
                   size.QuadPart > at.QuadPart;
        }
        default:
            return false;  // the console, NUL
    }
}

namespace {

// The prompt's console, shared with the Ctrl-C handler.
HANDLE g_consoleIn = INVALID_HANDLE_VALUE;
HANDLE g_consoleOut = INVALID_HANDLE_VALUE;
DWORD g_savedMode = 0;
volatile LONG g_modeChanged = 0;

void writeConsole(const wchar_t *text, size_t size) {
    DWORD written = 0;
    WriteConsoleW(g_consoleOut, text, static_cast<DWORD>(size), &written, nullptr);
}

// Ctrl-C and closing the window: echo back on and the line ended before the process goes.
BOOL WINAPI onConsoleEnd(DWORD) {
    if (InterlockedExchange(&g_modeChanged, 0) != 0) {
        SetConsoleMode(g_consoleIn, g_savedMode);
        writeConsole(L"\r\n", 2);
    }
    return FALSE;
}

// The typed UTF-16 units as UTF-8 bytes for the line loop: a character's bytes wait in g_pending
// until taken, a high surrogate in g_high for its low one.
char g_pending[4];
int g_pendingCount = 0;
int g_pendingNext = 0;
wchar_t g_high = 0;
bool g_gotUnit = false;
bool g_notUnicode = false;

ByteRead readConsoleByte(char *c, PromptFailure *failure) {
    while (g_pendingNext == g_pendingCount) {
        wchar_t unit = 0;
        DWORD count = 0;
        if (ReadConsoleW(g_consoleIn, &unit, 1, &count, nullptr) == 0) {
            *failure = {PromptProblem::kReadFailed, ""};
            return ByteRead::kError;
        }
        if (count == 0 || (unit == 0x1a && !g_gotUnit)) {  // end of input, or Ctrl-Z Enter
            g_notUnicode = g_notUnicode || g_high != 0;
            return ByteRead::kEnd;
        }
        g_gotUnit = true;
        wchar_t units[2] = {g_high, unit};
        bool pair = g_high != 0 && unit >= 0xdc00 && unit < 0xe000;
        g_high = unit >= 0xd800 && unit < 0xdc00 ? unit : 0;
        int converted =
            g_high != 0
                ? 0
                : WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units + (pair ? 0 : 1),
                                      pair ? 2 : 1, g_pending, sizeof g_pending, nullptr, nullptr);
        // A high surrogate without its low one, or a low one alone, fails the line once read.
        g_notUnicode = g_notUnicode || (units[0] != 0 && !pair) || (g_high == 0 && converted <= 0);
        wipeMemory(units, sizeof units);
        wipeMemory(&unit, sizeof unit);
        g_pendingNext = 0;
        g_pendingCount = converted > 0 ? converted : 0;
    }
    *c = g_pending[g_pendingNext++];
    return ByteRead::kByte;
}

}  // namespace

const char kPromptDevice[] = "console";

bool readHiddenLine(const std::string &prompt, SecretBytes *line, PromptFailure *failure) {
    // The console itself, as password prompts use it: standard error may go to a file.
    g_consoleIn =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    g_consoleOut =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    bool ok = g_consoleIn != INVALID_HANDLE_VALUE && g_consoleOut != INVALID_HANDLE_VALUE &&
              GetConsoleMode(g_consoleIn, &g_savedMode) != 0;
    if (!ok) {
        *failure = {PromptProblem::kNoConsole, ""};
    }
    SetConsoleCtrlHandler(onConsoleEnd, TRUE);
    // With echo still on, the password would show as it is typed.
    if (ok) {
        DWORD quiet = (g_savedMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT |
                      ENABLE_PROCESSED_INPUT;
        InterlockedExchange(&g_modeChanged, 1);
        if (SetConsoleMode(g_consoleIn, quiet) == 0) {
            InterlockedExchange(&g_modeChanged, 0);
            *failure = {PromptProblem::kEchoStaysOn, ""};
            ok = false;
        }
    }
    if (ok) {
        // Echo is off before the prompt shows: nothing typed after it can appear.
        std::wstring widePrompt;
        host::toWide(prompt.data(), prompt.size(), &widePrompt);
        writeConsole(widePrompt.data(), widePrompt.size());
        g_pendingCount = g_pendingNext = 0;
        g_high = 0;
        g_gotUnit = g_notUnicode = false;
        ok = readSecretLine(readConsoleByte, line, failure);
        wipeMemory(g_pending, sizeof g_pending);
        g_high = 0;
        if (g_notUnicode) {
            *failure = {PromptProblem::kNotUnicode, ""};
            line->clear();
            ok = false;
        }
        if (InterlockedExchange(&g_modeChanged, 0) != 0) {
            SetConsoleMode(g_consoleIn, g_savedMode);
        }
        writeConsole(L"\r\n", 2);
    }
    SetConsoleCtrlHandler(onConsoleEnd, FALSE);
    if (g_consoleIn != INVALID_HANDLE_VALUE) {
        CloseHandle(g_consoleIn);
    }
    if (g_consoleOut != INVALID_HANDLE_VALUE) {
        CloseHandle(g_consoleOut);
    }
    g_consoleIn = g_consoleOut = INVALID_HANDLE_VALUE;
    return ok;
}

bool privateFileTargetFits(const std::string &path, PathFailure *failure) {
    std::wstring wide;
    if (!host::toWide(path.data(), path.size(), &wide)) {
        return failWith(failure, PathProblem::kSystem, host::kNotUtf8Path);
    }
    DWORD attributes = GetFileAttributesW(widePath(folderOf(path)).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return failWith(failure, PathProblem::kNoFolder);
    }
    attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return failWith(failure, PathProblem::kSymbolicLink);
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return failWith(failure, PathProblem::kNotRegular);
        }
    }
    return true;
}

std::string folderOf(const std::string &path) {
    size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) {
        return ".";
    }
    bool root = slash == 0 || path[slash - 1] == ':';
    return path.substr(0, root ? slash + 1 : slash);
}

namespace {

// flags: FILE_FLAG_DELETE_ON_CLOSE for a file that goes when its handle does.
bool createOwnerOnly(const std::string &folder, DWORD access, DWORD flags, NewFile *file,
                     PathFailure *failure) {
    // The count keeps two files of one process apart within the clock's resolution.
    static unsigned made = 0;
    file->path = folder + "\\.authhost-token-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(GetTickCount64()) + "-" + std::to_string(++made);
    // Only the file's owner gets access; nothing is inherited from the folder.
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1,
                                                             &descriptor, nullptr) == 0) {
        return failWith(failure, PathProblem::kNoAccessList);
    }
    security.lpSecurityDescriptor = descriptor;
    // CREATE_NEW: a file nobody else made, written with WriteFile, no stdio buffer in between.
    HANDLE handle = CreateFileW(widePath(file->path).c_str(), access, 0, &security, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | flags, nullptr);
    LocalFree(descriptor);
    if (handle == INVALID_HANDLE_VALUE) {
        return failWith(failure, PathProblem::kRefused, windowsErrorText(GetLastError()));
    }
    file->handle = reinterpret_cast<intptr_t>(handle);
    return true;
}

}  // namespace

bool createOwnerOnlyFile(const std::string &folder, NewFile *file, PathFailure *failure) {
    return createOwnerOnly(folder, GENERIC_WRITE, 0, file, failure);
}

// Deleting by name needs a right the owner-only access list may not give (Wine refuses it): the
// handle that made the file removes it.
bool makeAndRemoveFile(const std::string &folder, PathFailure *failure) {
    NewFile file;
    if (!createOwnerOnly(folder, GENERIC_WRITE | DELETE, FILE_FLAG_DELETE_ON_CLOSE, &file,
                         failure)) {
        return false;
    }
    CloseHandle(reinterpret_cast<HANDLE>(file.handle));
    return true;
}

bool writeAndClose(NewFile *file, const unsigned char *data, size_t size, PathFailure *failure) {
    HANDLE handle = reinterpret_cast<HANDLE>(file->handle);
    bool ok = true;
    DWORD code = 0;
    for (size_t written = 0; ok && written < size;) {
        DWORD count = 0;
        DWORD chunk = size - written > 65536 ? 65536 : static_cast<DWORD>(size - written);
        ok = WriteFile(handle, data + written, chunk, &count, nullptr) != 0 && count > 0;
        if (!ok) {
            code = GetLastError();
        }
        written += count;
    }
    if (CloseHandle(handle) == 0 && ok) {
        code = GetLastError();
        ok = false;
    }
    return ok || failWith(failure, PathProblem::kWriteFailed, windowsErrorText(code));
}

bool replaceFile(const NewFile &file, const std::string &path, PathFailure *failure) {
    // Replaces a link at path rather than writing through it.
    if (MoveFileExW(widePath(file.path).c_str(), widePath(path).c_str(),
                    MOVEFILE_REPLACE_EXISTING) == 0) {
        return failWith(failure, PathProblem::kNotReplaced, windowsErrorText(GetLastError()));
    }
    return true;
}

void removeFile(const std::string &path) {
    DeleteFileW(widePath(path).c_str());
}

FILE *openFile(const std::string &path, const char *mode) {
    std::wstring wideMode(mode, mode + strlen(mode));
    return _wfopen(widePath(path).c_str(), wideMode.c_str());
}

FILE *openRegularFile(const std::string &path, PathFailure *failure) {
    FILE *file = openFile(path, "rb");
    if (file == nullptr) {
        failWith(failure, PathProblem::kSystem, strerror(errno));
        return nullptr;
    }
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) != FILE_TYPE_DISK) {
        failWith(failure, PathProblem::kNotRegular);
        fclose(file);
        return nullptr;
    }
    return file;
}

bool absoluteFilePath(const std::string &path, std::string *absolute, PathFailure *failure) {
    std::wstring wide;
    if (!host::toWide(path.data(), path.size(), &wide)) {
        return failWith(failure, PathProblem::kSystem, host::kNotUtf8Path);
    }
    // The file itself, once open, says where it really is: links and junctions resolved.
    HANDLE file = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            return failWith(failure, PathProblem::kSystem, strerror(ENOENT));
        }
        return failWith(failure, PathProblem::kCannotOpen, windowsErrorText(code));
    }
    BY_HANDLE_FILE_INFORMATION info;
    bool regular = GetFileInformationByHandle(file, &info) != 0 &&
                   (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    DWORD size = regular ? GetFinalPathNameByHandleW(file, nullptr, 0, flags) : 0;
    std::wstring full(size, L'\0');
    DWORD length = size == 0 ? 0 : GetFinalPathNameByHandleW(file, &full[0], size, flags);
    CloseHandle(file);
    if (!regular) {
        return failWith(failure, PathProblem::kNotRegular);
    }
    if (length == 0 || length >= size) {
        return failWith(failure, PathProblem::kUnresolved);
    }
    full.resize(length);
    // "\\?\C:\..." and "\\?\UNC\server\..." in the forms people type.
    if (full.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
        full = L"\\" + full.substr(7);
    } else if (full.compare(0, 4, L"\\\\?\\") == 0) {
        full = full.substr(4);
    }
    return host::toUtf8(full.data(), full.size(), absolute);
}

std::string signalDescription(int value) {
    char text[48];
    snprintf(text, sizeof text, "exception 0x%08x", static_cast<unsigned>(value));
    return text;
}

}  // namespace qelvux::authhost
