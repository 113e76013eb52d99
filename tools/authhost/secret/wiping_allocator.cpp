// SPDX-License-Identifier: Apache-2.0
// wiping_allocator.cpp - a wipe the optimizer must keep.
#include "secret/wiping_allocator.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <string.h>
#endif

namespace qelvux::authhost {

void wipeMemory(void *data, size_t size) {
    if (size == 0) {
        return;
    }
#ifdef _WIN32
    SecureZeroMemory(data, size);
#else
    // explicit_bzero is this very code, and came with glibc 2.25: authhost runs on older ones.
    // The barrier makes the zeros be stored, though the block is about to be freed and nothing
    // reads it again.
    memset(data, 0, size);
    __asm__ __volatile__("" : : "r"(data) : "memory");
#endif
}

}  // namespace qelvux::authhost
