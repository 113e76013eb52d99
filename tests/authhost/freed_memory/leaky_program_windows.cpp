// SPDX-License-Identifier: Apache-2.0
// leaky_program_windows.cpp - what the hook must see: the secret read from standard input left
// in a block given back by free, realloc, delete[], a std::string, an aligned delete, or as
// UTF-16, as the argument says; "wiped" zeroes its block first and must leave nothing.
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <new>
#include <string>

namespace {

struct alignas(64) Aligned {
    char bytes[256];
};

// Keeps the stores: the compiler cannot see that no one reads them.
void keep(const void *block) {
    __asm__ __volatile__("" : : "r"(block) : "memory");
}

}  // namespace

int main(int argc, char **argv) {
    static char secret[256];
    DWORD count = 0;
    if (argc != 2 ||
        ReadFile(GetStdHandle(STD_INPUT_HANDLE), secret, sizeof secret - 1, &count, nullptr) == 0 ||
        count == 0) {
        return 2;
    }
    size_t size = strlen(secret) + 1;
    const char *mode = argv[1];
    if (strcmp(mode, "free") == 0 || strcmp(mode, "wiped") == 0) {
        char *block = static_cast<char *>(malloc(size));
        memcpy(block, secret, size);
        keep(block);
        if (strcmp(mode, "wiped") == 0) {
            SecureZeroMemory(block, size);
        }
        free(block);
    } else if (strcmp(mode, "realloc") == 0) {
        char *block = static_cast<char *>(malloc(size));
        memcpy(block, secret, size);
        char *grown = static_cast<char *>(realloc(block, size * 4096));
        SecureZeroMemory(grown, size);
        free(grown);
    } else if (strcmp(mode, "delete") == 0) {
        char *block = new char[size];
        memcpy(block, secret, size);
        keep(block);
        delete[] block;
    } else if (strcmp(mode, "string") == 0) {
        std::string text(secret);
        text += " and more than the short-string buffer holds";
        keep(text.data());
    } else if (strcmp(mode, "aligned") == 0) {
        Aligned *block = new Aligned;
        memcpy(block->bytes, secret, size);
        keep(block);
        delete block;
    } else if (strcmp(mode, "utf16") == 0) {
        wchar_t *wide = static_cast<wchar_t *>(malloc(size * sizeof(wchar_t)));
        for (size_t i = 0; i < size; ++i) {
            wide[i] = static_cast<unsigned char>(secret[i]);
        }
        keep(wide);
        free(wide);
    } else {
        return 2;
    }
    SecureZeroMemory(secret, sizeof secret);
    return 0;
}
