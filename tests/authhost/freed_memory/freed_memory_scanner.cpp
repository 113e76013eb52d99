// SPDX-License-Identifier: Apache-2.0
// freed_memory_scanner.cpp - preloaded into a program under test: every block handed back to
// free or realloc is searched for a secret in each of its forms before it goes back; so is
// the dead part of the stack at each free, each fputc and at exit, where a buffer left unwiped
// would keep it, and all other writable
// memory (static buffers, blocks never freed). Each finding is one
// line in the report file. operator delete reaches free, so C++ blocks are seen too.
//
// FREED_SCAN_SECRET and FREED_SCAN_REPORT (secret_forms.h) say what to look for and where to
// write the findings.
#include <fcntl.h>
#include <malloc.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <initializer_list>

#include "secret_forms.h"

// The C library's own entry points behind malloc, free and putc, which the hooks pass on to.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
void *__libc_malloc(size_t size);
void __libc_free(void *block);
int _IO_putc(int c, FILE *stream);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

// Filled once, before main; static storage, so the scanner's own copies are never on the heap
// or the stack it scans.
freed_memory::SecretForms g_forms;
bool g_ready = false;

// No stdio here or in finish: its deep frames would overwrite the dead stack before the scan.
void report(const char *what, const char *form) {
    int fd = open(g_forms.reportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    for (const char *part : {what, " holds the secret ", form, "\n"}) {
        ssize_t written = write(fd, part, strlen(part));
        static_cast<void>(written);
    }
    close(fd);
}

void scan(const char *what, const void *bytes, size_t size) {
    if (!g_ready || bytes == nullptr) {
        return;
    }
    freed_memory::scanForms(g_forms, bytes, size,
                            [what](const char *form, size_t) { report(what, form); });
}

unsigned long parseHex(const char **text) {
    unsigned long value = 0;
    for (;; ++*text) {
        char c = **text;
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) {
            return value;
        }
        value = value * 16 + static_cast<unsigned long>(digit);
    }
}

char g_maps[1 << 16];

// Reads /proc/self/maps into g_maps, without stdio.
bool readMaps() {
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    size_t used = 0;
    for (ssize_t count; used < sizeof g_maps - 1 &&
                        (count = read(fd, g_maps + used, sizeof g_maps - 1 - used)) > 0;) {
        used += static_cast<size_t>(count);
    }
    close(fd);
    g_maps[used] = '\0';
    return true;
}

// The main thread's stack as mapped at start; it only grows, so this part stays mapped.
uintptr_t g_stackLow = 0;
uintptr_t g_stackHigh = 0;

// The dead stack as a hook found it. The scan's own calls would land right below the hook's
// frame, where the caller's last callee left its buffers (a dump's row), and overwrite them
// before the search got there: so the hook copies that part first, then scans the copy.
uintptr_t g_deadStack[(1 << 20) / sizeof(uintptr_t)];

// Copies what calls that have returned left below the hook's frame into g_deadStack and says how
// many bytes; none off the main thread's stack. Inlined, and a loop of volatile reads, so that
// it makes no call (no memcpy) of its own.
__attribute__((always_inline)) inline size_t copyDeadStack(const void *hookFrame) {
    uintptr_t frame = reinterpret_cast<uintptr_t>(hookFrame) & ~uintptr_t{sizeof(uintptr_t) - 1};
    if (!g_ready || frame <= g_stackLow || frame >= g_stackHigh) {
        return 0;
    }
    size_t size = frame - g_stackLow < sizeof g_deadStack ? frame - g_stackLow : sizeof g_deadStack;
    const volatile uintptr_t *from = reinterpret_cast<const volatile uintptr_t *>(frame - size);
    for (size_t i = 0; i < size / sizeof(uintptr_t); ++i) {
        g_deadStack[i] = from[i];
    }
    return size;
}

// The scanner keeps no copy of what it found.
void scanDeadStack(const char *what, size_t size) {
    scan(what, g_deadStack, size);
    explicit_bzero(g_deadStack, size);
}

__attribute__((constructor)) void start() {
    if (!freed_memory::loadSecretForms(&g_forms)) {
        return;
    }
    if (readMaps()) {
        const char *stack = strstr(g_maps, "[stack]");
        while (stack != nullptr && stack > g_maps && stack[-1] != '\n') {
            --stack;
        }
        if (stack != nullptr) {
            g_stackLow = parseHex(&stack);
            ++stack;  // the '-'
            g_stackHigh = parseHex(&stack);
        }
    }
    g_ready = true;
}

// The stack below this frame: what deeper calls left there and nobody wiped.
__attribute__((destructor)) void finish() {
    if (!g_ready) {
        return;
    }
    if (!readMaps()) {
        return;
    }
    // At exit no writable memory but the environment and the scanner's own may hold the
    // secret: not the dead stack, not a static buffer, not a heap block still held.
    uintptr_t frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    uintptr_t own = reinterpret_cast<uintptr_t>(&g_forms);
    for (const char *line = g_maps; *line != '\0';) {
        const char *next = strchr(line, '\n');
        next = next == nullptr ? line + strlen(line) : next + 1;
        const char *at = line;
        uintptr_t low = parseHex(&at);
        ++at;  // the '-'
        uintptr_t high = parseHex(&at);
        bool writable = at[0] == ' ' && at[2] == 'w';
        bool stack = strncmp(next - 8, "[stack]", 7) == 0;
        if (stack && low < frame && frame < high) {
            // Leave this frame and the calls it makes alone, and the arguments above.
            scan("the stack below the exit", reinterpret_cast<const void *>(low),
                 frame - 512 - low);
        } else if (writable && !(low <= own && own < high) &&
                   memmem(line, static_cast<size_t>(next - line), "[vvar]", 6) == nullptr) {
            scan("memory still held at exit", reinterpret_cast<const void *>(low), high - low);
        }
        line = next;
    }
}

}  // namespace

extern "C" {

void free(void *block) {
    if (block != nullptr) {
        size_t dead = copyDeadStack(__builtin_frame_address(0));
        scan("a freed block", block, malloc_usable_size(block));
        scanDeadStack("the stack below a call of free", dead);
    }
    __libc_free(block);
}

// A block that moves is freed with its old contents: copy it here and scan it like any other.
void *realloc(void *block, size_t size) {
    if (block == nullptr) {
        return __libc_malloc(size);
    }
    if (size == 0) {
        free(block);
        return nullptr;
    }
    size_t old = malloc_usable_size(block);
    if (size <= old) {
        return block;
    }
    void *moved = __libc_malloc(size);
    if (moved != nullptr) {
        memcpy(moved, block, old);
        free(block);
    }
    return moved;
}

// A single character is what a report prints between its parts: the moment to look at what the
// part just printed left on the stack, before a larger call overwrites it.
int fputc(int c, FILE *stream) {
    scanDeadStack("the stack below a call of fputc", copyDeadStack(__builtin_frame_address(0)));
    return _IO_putc(c, stream);
}

}  // extern "C"
