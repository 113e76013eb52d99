// SPDX-License-Identifier: Apache-2.0
// leaky_program.cpp - what the scanner must see: the secret read from standard input left in a
// freed block, in a block realloc moved, or on the dead stack, as the argument says. (Not from
// the command line: the C library's start-up leaves copies of the arguments on the stack.)
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

__attribute__((noinline)) void leaveOnStack(const char *secret) {
    char buffer[4096] = {};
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
        memset(grown, 0, size);
        free(grown);
    } else if (strcmp(mode, "stack") == 0) {
        leaveOnStack(secret);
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
