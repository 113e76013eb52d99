// SPDX-License-Identifier: Apache-2.0
// freed_memory_hook_windows.cpp - linked into a Windows program with -Wl,--wrap=free and
// --wrap=realloc: every block the program hands back is searched for a secret, raw, as hex, as
// the dump's hex or as UTF-16, before it goes back. The executables link libstdc++ statically,
// so operator delete's call of free is wrapped too; aligned new and delete are replaced here. Each
// finding is one line appended to the report file; the library process, the same program started
// again, appends to it as well.
//
// FREED_SCAN_SECRET  the secret's bytes; nothing is scanned without it
// FREED_SCAN_REPORT  the file the findings are appended to
#include <malloc.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <new>

// The C library's free, which the wrapped calls pass on to.
extern "C" void __real_free(void *block);

namespace {

// Filled once, before main; static storage, so the hook's own copies are never in a block it
// scans.
char g_secret[256];
size_t g_secretLength = 0;
char g_secretHex[sizeof g_secret * 2];
// The first eight bytes as the hex dump shows them, " 46 72 65 ...": a row left unwiped.
char g_secretDump[8 * 3];
size_t g_secretDumpLength = 0;
// What the console and the wide system calls hold: each byte as a UTF-16 unit.
char g_secretWide[sizeof g_secret * 2];
char g_reportPath[MAX_PATH];
bool g_ready = false;

// No stdio, no heap: a hook of free may not free.
size_t appendText(char *line, size_t used, size_t room, const char *text) {
    for (; *text != '\0' && used < room; ++text) {
        line[used++] = *text;
    }
    return used;
}

size_t appendNumber(char *line, size_t used, size_t room, size_t value) {
    char digits[24];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0 && used < room) {
        line[used++] = digits[--count];
    }
    return used;
}

void report(const char *what, size_t size, const char *form, size_t offset) {
    char line[256];
    size_t used = appendText(line, 0, sizeof line, "process ");
    used = appendNumber(line, used, sizeof line, GetCurrentProcessId());
    used = appendText(line, used, sizeof line, ": ");
    used = appendText(line, used, sizeof line, what);
    used = appendText(line, used, sizeof line, " of ");
    used = appendNumber(line, used, sizeof line, size);
    used = appendText(line, used, sizeof line, " bytes holds the secret ");
    used = appendText(line, used, sizeof line, form);
    used = appendText(line, used, sizeof line, " at offset ");
    used = appendNumber(line, used, sizeof line, offset);
    used = appendText(line, used, sizeof line, "\n");
    // Appends are whole lines, though two processes write to the file.
    HANDLE file = CreateFileA(g_reportPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(used), &written, nullptr);
    CloseHandle(file);
}

// The first place needle starts in bytes, or size when it is not there.
size_t find(const char *bytes, size_t size, const char *needle, size_t length) {
    for (size_t i = 0; i + length <= size; ++i) {
        if (memcmp(bytes + i, needle, length) == 0) {
            return i;
        }
    }
    return size;
}

void scan(const char *what, const void *block, size_t size) {
    if (!g_ready || block == nullptr) {
        return;
    }
    struct Form {
        const char *name;
        const char *bytes;
        size_t length;
    } const forms[] = {
        {"raw", g_secret, g_secretLength},
        {"as hex", g_secretHex, g_secretLength * 2},
        {"as the dump's hex", g_secretDump, g_secretDumpLength},
        {"as UTF-16", g_secretWide, g_secretLength * 2},
    };
    const char *bytes = static_cast<const char *>(block);
    for (const Form &form : forms) {
        size_t at = find(bytes, size, form.bytes, form.length);
        if (at < size) {
            report(what, size, form.name, at);
        }
    }
}

__attribute__((constructor)) void start() {
    const char *secret = getenv("FREED_SCAN_SECRET");
    const char *path = getenv("FREED_SCAN_REPORT");
    if (secret == nullptr || path == nullptr || secret[0] == '\0' ||
        strlen(secret) >= sizeof g_secret || strlen(path) >= sizeof g_reportPath) {
        return;
    }
    g_secretLength = strlen(secret);
    memcpy(g_secret, secret, g_secretLength);
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < g_secretLength; ++i) {
        unsigned char c = static_cast<unsigned char>(secret[i]);
        g_secretHex[2 * i] = kDigits[c >> 4];
        g_secretHex[2 * i + 1] = kDigits[c & 0xf];
        g_secretWide[2 * i] = secret[i];
        g_secretWide[2 * i + 1] = '\0';
        if (i < 8) {
            char *at = g_secretDump + 3 * i;
            at[0] = ' ';
            at[1] = kDigits[c >> 4];
            at[2] = kDigits[c & 0xf];
            g_secretDumpLength = 3 * i + 3;
        }
    }
    memcpy(g_reportPath, path, strlen(path) + 1);
    g_ready = true;
}

}  // namespace

extern "C" {

void __wrap_free(void *block) {
    if (block != nullptr) {
        scan("a freed block", block, _msize(block));
    }
    __real_free(block);
}

// A block that moves is freed with its old contents: copy it here and scan it like any other.
void *__wrap_realloc(void *block, size_t size) {
    if (block == nullptr) {
        return malloc(size);
    }
    if (size == 0) {
        __wrap_free(block);
        return nullptr;
    }
    // Shrinking in place could still move the block; kept, it is scanned when freed.
    size_t old = _msize(block);
    if (size <= old) {
        return block;
    }
    void *moved = malloc(size);
    if (moved != nullptr) {
        memcpy(moved, block, old);
        __wrap_free(block);
    }
    return moved;
}

}  // extern "C"

// libstdc++'s aligned delete calls _aligned_free, which no wrap of free sees: aligned blocks
// come from malloc here instead, the block malloc gave stored just before them, and go back
// through the wrapped free. Every other aligned form of new and delete ends in these two.
void *operator new(size_t size, std::align_val_t alignment) {
    size_t align = static_cast<size_t>(alignment);
    char *base = static_cast<char *>(malloc(size + align + sizeof(void *)));
    if (base == nullptr) {
        abort();  // a test program: running out of memory ends it
    }
    uintptr_t at =
        (reinterpret_cast<uintptr_t>(base) + sizeof(void *) + align - 1) & ~(uintptr_t{align} - 1);
    reinterpret_cast<void **>(at)[-1] = base;
    return reinterpret_cast<void *>(at);
}

void operator delete(void *block, std::align_val_t) noexcept {
    if (block != nullptr) {
        free(static_cast<void **>(block)[-1]);
    }
}
