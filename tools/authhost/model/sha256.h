// SPDX-License-Identifier: Apache-2.0
// sha256.h - SHA-256, so the report can name the exact library it loaded.
#ifndef AUTHHOST_SHA256_H
#define AUTHHOST_SHA256_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace qelvux::authhost {

class Sha256 {
  public:
    Sha256();
    void update(const unsigned char *data, size_t size);
    // The digest as 64 lower-case hex digits; the object is spent afterwards.
    std::string hexDigest();

  private:
    void compress(const unsigned char *block);

    uint32_t state_[8];
    unsigned char block_[64] = {};
    size_t blockUsed_ = 0;
    uint64_t totalBytes_ = 0;
};

}  // namespace qelvux::authhost

#endif  // AUTHHOST_SHA256_H
