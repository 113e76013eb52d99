// SPDX-License-Identifier: Apache-2.0
// secret_bytes.h - a byte string for passwords, keys and tokens: every block it lets go of is
// zeroed first, on growth as on destruction.
#ifndef AUTHHOST_SECRET_BYTES_H
#define AUTHHOST_SECRET_BYTES_H

#include <stddef.h>

#include <vector>

#include "secret/wiping_allocator.h"

namespace qelvux::authhost {

class SecretBytes {
  public:
    SecretBytes() = default;
    SecretBytes(const void *data, size_t size) {
        append(data, size);
    }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    SecretBytes(SecretBytes &&other) noexcept = default;
    SecretBytes &operator=(SecretBytes &&other) noexcept = default;

    void append(const void *data, size_t size);
    // Drops the bytes from size on, zeroing them.
    void truncate(size_t size);
    // Zeroes and gives back the whole block.
    void clear();

    const unsigned char *data() const {
        return bytes_.data();
    }
    const char *chars() const {
        return reinterpret_cast<const char *>(bytes_.data());
    }
    size_t size() const {
        return bytes_.size();
    }
    bool empty() const {
        return bytes_.empty();
    }
    unsigned char operator[](size_t index) const {
        return bytes_[index];
    }

  private:
    std::vector<unsigned char, WipingAllocator<unsigned char>> bytes_;
};

}  // namespace qelvux::authhost

#endif  // AUTHHOST_SECRET_BYTES_H
