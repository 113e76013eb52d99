// SPDX-License-Identifier: Apache-2.0
// secure_wipe.h - clearing secrets before their memory goes back to the allocator. Inline: it
// runs on every release of a token or a credential, and a call would cost more than the wipe of
// a short secret.
#ifndef QELVUX_PLUGIN_SECURE_WIPE_H
#define QELVUX_PLUGIN_SECURE_WIPE_H

#include <stddef.h>
#include <stdlib.h>

#include "byte_copy.h"

namespace qelvux::plugin {

// Zeroes n bytes in a way the optimiser may not drop, even right before free(): the barrier
// claims to read the memory. n 0 touches nothing.
inline void secureWipe(void *block, size_t n) {
    zeroBytes(block, n);
    __asm__ __volatile__("" : : "r"(block) : "memory");
}

// Wipes n bytes of block, then frees it. A null block is fine, with n 0.
inline void wipeAndFree(void *block, size_t n) {
    secureWipe(block, n);
    free(block);
}

}  // namespace qelvux::plugin

#endif  // QELVUX_PLUGIN_SECURE_WIPE_H
