// secure_wipe.cpp - memset followed by a compiler barrier: as cheap as memset, and the store can
// not be removed as dead because the barrier claims to read the memory.
#include "secure_wipe.h"

#include <stdlib.h>
#include <string.h>

namespace qelvux {

void secureWipe(void *block, size_t n) {
    // A null block always comes with 0, and memset may not be handed a null pointer.
    if (n == 0) {
        return;
    }
    memset(block, 0, n);
    __asm__ __volatile__("" : : "r"(block) : "memory");
}

void wipeAndFree(void *block, size_t n) {
    secureWipe(block, n);
    free(block);
}

}  // namespace qelvux
