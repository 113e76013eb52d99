// SPDX-License-Identifier: Apache-2.0
// host_block.h - a host byte string in a heap block of exactly its length (malloc(0) for none),
// so AddressSanitizer sees any read past the length; or no block at all, a null pointer.
#ifndef QELVUX_FUZZ_HOST_BLOCK_H
#define QELVUX_FUZZ_HOST_BLOCK_H

#include <stdlib.h>
#include <string.h>

#include <string>

namespace qelvux::fuzz {

class HostBlock {
  public:
    HostBlock() = default;
    explicit HostBlock(const std::string &bytes)
        : block_(static_cast<char *>(malloc(bytes.size()))) {
        if (block_ != nullptr && !bytes.empty()) {
            memcpy(block_, bytes.data(), bytes.size());
        }
    }
    HostBlock(const HostBlock &) = delete;
    HostBlock &operator=(const HostBlock &) = delete;
    ~HostBlock() {
        free(block_);
    }

    const char *data() const {
        return block_;
    }

  private:
    char *block_ = nullptr;
};

}  // namespace qelvux::fuzz

#endif  // QELVUX_FUZZ_HOST_BLOCK_H
