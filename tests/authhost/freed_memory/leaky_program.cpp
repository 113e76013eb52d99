// SPDX-License-Identifier: Apache-2.0
// leaky_program.cpp - what the scanner must see: the secret read from standard input left in a
// freed block, in a block realloc moved, on the dead stack (seen at exit, or at the next free or
// fputc), or in a static buffer, as the argument says. (Not from the command line: the C
// library's start-up leaves copies of the arguments on the stack.)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

// A small buffer lies where the next call's frames go, as a dump's row does; a large one
// reaches deeper than any.
template <size_t Size>
__attribute__((noinline)) void leaveOnStack(const char *secret) {
    char buffer[Size] = {};
    memcpy(buffer, secret, strlen(secret) + 1);
    // Keeps the store: the compiler cannot see that no one reads it.
    __asm__ __volatile__("" : : "r"(buffer) : "memory");
}

}  // namespace

int main(int argc, char **argv) {
    static char secret[256];
    if (argc != 2 || read(STDIN_FILENO, secret, sizeof secret - 1) <= 0) {
        return 2;
    }
    size_t size = strlen(secret) + 1;
    const char *mode = argv[1];
    if (strcmp(mode, "free") == 0) {
        char *block = static_cast<char *>(malloc(size));
        memcpy(block, secret, size);
        __asm__ __volatile__("" : : "r"(block) : "memory");
        free(block);
    } else if (strcmp(mode, "realloc") == 0) {
        char *block = static_cast<char *>(malloc(size));
        memcpy(block, secret, size);
        char *grown = static_cast<char *>(realloc(block, size * 64));
        explicit_bzero(grown, size);
        free(grown);
    } else if (strcmp(mode, "stack") == 0) {
        leaveOnStack<4096>(secret);
    } else if (strcmp(mode, "stack, then free") == 0) {
        void *block = malloc(1);
        __asm__ __volatile__("" : : "r"(block) : "memory");
        leaveOnStack<128>(secret);
        free(block);
    } else if (strcmp(mode, "stack, then fputc") == 0) {
        leaveOnStack<128>(secret);
        if (fputc('\n', stdout) == EOF) {
            return 1;
        }
    } else if (strcmp(mode, "static") == 0) {
        static char kept[256];
        memcpy(kept, secret, size);
        __asm__ __volatile__("" : : "r"(kept) : "memory");
    } else if (strcmp(mode, "wiped") == 0) {
        char *block = static_cast<char *>(malloc(size));
        memcpy(block, secret, size);
        explicit_bzero(block, size);
        free(block);
    }
    if (strcmp(mode, "static") != 0) {
        explicit_bzero(secret, sizeof secret);
    }
    return 0;
}
