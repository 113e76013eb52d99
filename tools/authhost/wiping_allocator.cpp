// SPDX-License-Identifier: Apache-2.0
// wiping_allocator.cpp - the C library's own wipe, which the optimizer knows it must keep.
#include "wiping_allocator.h"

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
    explicit_bzero(data, size);
#endif
}

}  // namespace qelvux::authhost
