// SPDX-License-Identifier: Apache-2.0
// secret_bytes.h - a byte string for passwords, keys and tokens: zeroed before its memory goes
// back, and grown without leaving stale copies behind.
#ifndef AUTHHOST_SECRET_BYTES_H
#define AUTHHOST_SECRET_BYTES_H

#include <stddef.h>

#include <memory>

namespace qelvux::authhost {

// Zeroes size bytes in a way the compiler may not drop as a dead store.
void wipeMemory(void *data, size_t size);

class SecretBytes {
  public:
    SecretBytes() = default;
    SecretBytes(const void *data, size_t size) {
        append(data, size);
    }
    ~SecretBytes() {
        clear();
    }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    SecretBytes(SecretBytes &&other) noexcept;
    SecretBytes &operator=(SecretBytes &&other) noexcept;

    void append(const void *data, size_t size);
    // Drops the bytes from size on, zeroing them.
    void truncate(size_t size);
    void clear();

    const unsigned char *data() const {
        return bytes_.get();
    }
    const char *chars() const {
        return reinterpret_cast<const char *>(bytes_.get());
    }
    size_t size() const {
        return size_;
    }
    bool empty() const {
        return size_ == 0;
    }
    unsigned char operator[](size_t index) const {
        return bytes_[index];
    }

  private:
    std::unique_ptr<unsigned char[]> bytes_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace qelvux::authhost

#endif  // AUTHHOST_SECRET_BYTES_H
