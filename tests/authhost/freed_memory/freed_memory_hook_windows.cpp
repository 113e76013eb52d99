// SPDX-License-Identifier: Apache-2.0
// freed_memory_hook_windows.cpp - linked into a Windows program with -Wl,--wrap=free and
// --wrap=realloc: every block the program hands back is searched for a secret, raw, as hex, as
// the dump's hex or as UTF-16, before it goes back. The executables link libstdc++ statically,
// so operator delete's call of free is wrapped too; aligned new and delete are replaced here. Each
// finding is one line appended to the report file; the library process, the same program started
// again, appends to it as well.
//
// FREED_SCAN_SECRET and FREED_SCAN_REPORT (secret_forms.h) say what to look for and where to
// write the findings.
#include <malloc.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <atomic>
#include <new>

#include "secret_forms.h"

namespace {

// The C library's free, which the wrapped calls pass on to. Taken from msvcrt.dll itself:
// lld's --wrap=free also sends free's import thunk to the wrap, so __real_free would call back.
// An atomic rather than a function's static, whose guard may itself free.
using FreeFunction = void (*)(void *);
std::atomic<FreeFunction> g_free{nullptr};

void realFree(void *block) {
    FreeFunction function = g_free.load(std::memory_order_acquire);
    if (function == nullptr) {
        function = reinterpret_cast<FreeFunction>(
            reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"msvcrt.dll"), "free")));
        g_free.store(function, std::memory_order_release);
    }
    function(block);
}

// Filled once, before main; static storage, so the hook's own copies are never in a block it
// scans.
freed_memory::SecretForms g_forms;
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
    HANDLE file =
        CreateFileA(g_forms.reportPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(used), &written, nullptr);
    CloseHandle(file);
}

void scan(const char *what, const void *block, size_t size) {
    if (!g_ready || block == nullptr) {
        return;
    }
    freed_memory::scanForms(g_forms, block, size, [what, size](const char *form, size_t at) {
        report(what, size, form, at);
    });
}

__attribute__((constructor)) void start() {
    if (!freed_memory::loadSecretForms(&g_forms)) {
        return;
    }
    g_ready = true;
}

}  // namespace

extern "C" {

void __wrap_free(void *block) {
    if (block != nullptr) {
        scan("a freed block", block, _msize(block));
    }
    realFree(block);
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
// Room for the pointer to the block malloc gave, just before the aligned one.
constexpr size_t kStoredPointer = sizeof(void *);

void *operator new(size_t size, std::align_val_t alignment) {
    size_t align = static_cast<size_t>(alignment);
    char *base = static_cast<char *>(malloc(size + align + kStoredPointer));
    if (base == nullptr) {
        abort();  // a test program: running out of memory ends it
    }
    uintptr_t at =
        (reinterpret_cast<uintptr_t>(base) + kStoredPointer + align - 1) & ~(uintptr_t{align} - 1);
    reinterpret_cast<void **>(at)[-1] = base;
    return reinterpret_cast<void *>(at);
}

void operator delete(void *block, std::align_val_t) noexcept {
    if (block != nullptr) {
        free(static_cast<void **>(block)[-1]);
    }
}
