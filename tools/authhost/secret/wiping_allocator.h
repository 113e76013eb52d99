// SPDX-License-Identifier: Apache-2.0
// wiping_allocator.h - the one wipe authhost uses, and an allocator that wipes every block it
// gives back: a container grown through it leaves no stale copy of a secret in freed memory.
#ifndef AUTHHOST_WIPING_ALLOCATOR_H
#define AUTHHOST_WIPING_ALLOCATOR_H

#include <stddef.h>

#include <memory>

namespace qelvux::authhost {

// Zeroes size bytes in a way the compiler may not drop as a dead store.
void wipeMemory(void *data, size_t size);

template <class T>
struct WipingAllocator {
    using value_type = T;

    WipingAllocator() = default;
    template <class U>
    // cppcheck-suppress noExplicitConstructor ; containers convert allocators implicitly
    WipingAllocator(const WipingAllocator<U> &) noexcept {}

    T *allocate(size_t count) {
        return std::allocator<T>().allocate(count);
    }
    void deallocate(T *block, size_t count) noexcept {
        wipeMemory(block, count * sizeof(T));
        std::allocator<T>().deallocate(block, count);
    }
};

template <class T, class U>
bool operator==(const WipingAllocator<T> &, const WipingAllocator<U> &) {
    return true;
}
template <class T, class U>
bool operator!=(const WipingAllocator<T> &, const WipingAllocator<U> &) {
    return false;
}

}  // namespace qelvux::authhost

#endif  // AUTHHOST_WIPING_ALLOCATOR_H
