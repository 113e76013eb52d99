// SPDX-License-Identifier: Apache-2.0
// secret_bytes.cpp - wiping and growing secret byte strings.
#include "secret_bytes.h"

#include <string.h>

namespace qelvux::authhost {

// Zeroes memory and keeps a growable buffer on top of that. append moves the content to a larger
// block when needed, while truncate and clear zero what they give up; all go through wipeMemory,
// whose volatile writes must be carried out. Moving an object hands over its block without copying
// bytes.
void wipeMemory(void *data, size_t size) {
    volatile unsigned char *bytes = static_cast<volatile unsigned char *>(data);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = 0;
    }
}

SecretBytes::SecretBytes(SecretBytes &&other) noexcept
    : bytes_(std::move(other.bytes_)), size_(other.size_), capacity_(other.capacity_) {
    // Moving the pointer leaves these counts behind; zeroed, they match the null block, so other
    // can be appended to again.
    other.size_ = 0;
    other.capacity_ = 0;
}

SecretBytes &SecretBytes::operator=(SecretBytes &&other) noexcept {
    if (this != &other) {
        clear();
        bytes_ = std::move(other.bytes_);
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.size_ = 0;
        other.capacity_ = 0;
    }
    return *this;
}

void SecretBytes::append(const void *data, size_t size) {
    if (size == 0) {
        return;
    }
    if (size_ + size > capacity_) {
        // Copy into a new block and wipe the old one: a reallocating container would leave the
        // old bytes in freed memory.
        size_t capacity = capacity_ == 0 ? 64 : capacity_;
        // With 60 bytes held in 64, appending 100 needs 160, so the capacity goes to 128, then
        // 256.
        while (capacity < size_ + size) {
            capacity *= 2;
        }
        std::unique_ptr<unsigned char[]> grown(new unsigned char[capacity]);
        if (size_ > 0) {
            memcpy(grown.get(), bytes_.get(), size_);
        }
        // On the first append the capacity is 0 and nothing is touched.
        wipeMemory(bytes_.get(), capacity_);
        bytes_ = std::move(grown);
        capacity_ = capacity;
    }
    memcpy(bytes_.get() + size_, data, size);
    size_ += size;
}

void SecretBytes::truncate(size_t size) {
    if (size < size_) {
        wipeMemory(bytes_.get() + size, size_ - size);
        size_ = size;
    }
}

void SecretBytes::clear() {
    if (bytes_ != nullptr) {
        wipeMemory(bytes_.get(), capacity_);
    }
    bytes_.reset();
    size_ = 0;
    capacity_ = 0;
}

}  // namespace qelvux::authhost
