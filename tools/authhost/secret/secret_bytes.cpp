// SPDX-License-Identifier: Apache-2.0
// secret_bytes.cpp - growth and shrinking go through the wiping allocator or an explicit wipe.
#include "secret/secret_bytes.h"

namespace qelvux::authhost {

void SecretBytes::append(const void *data, size_t size) {
    const unsigned char *bytes = static_cast<const unsigned char *>(data);
    if (size > 0) {
        bytes_.insert(bytes_.end(), bytes, bytes + size);
    }
}

void SecretBytes::truncate(size_t size) {
    if (size < bytes_.size()) {
        wipeMemory(bytes_.data() + size, bytes_.size() - size);
        bytes_.resize(size);
    }
}

void SecretBytes::clear() {
    // Swapping with an empty vector hands the block to the allocator, which wipes it.
    std::vector<unsigned char, WipingAllocator<unsigned char>>().swap(bytes_);
}

}  // namespace qelvux::authhost
