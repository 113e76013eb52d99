// secure_wipe.h - clearing secrets before their memory goes back to the allocator.
#ifndef QELVUX_PLUGIN_SECURE_WIPE_H
#define QELVUX_PLUGIN_SECURE_WIPE_H

#include <stddef.h>

namespace qelvux {

// Zeroes n bytes in a way the optimiser may not drop, even right before free(). A null block
// must come with n 0.
void secureWipe(void *block, size_t n);

// Wipes n bytes of block, then frees it. A null block is fine, with n 0.
void wipeAndFree(void *block, size_t n);

}  // namespace qelvux

#endif  // QELVUX_PLUGIN_SECURE_WIPE_H
