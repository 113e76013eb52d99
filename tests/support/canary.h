// SPDX-License-Identifier: Apache-2.0
// canary.h - recognisable secret bytes, and a search for any piece of them in what the host gets
// back or in a block the plug-in frees.
#ifndef QELVUX_TESTS_CANARY_H
#define QELVUX_TESTS_CANARY_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <unordered_set>

namespace qelvux::test {

// Long enough that no English text of the plug-in can hold it by chance.
inline constexpr size_t kCanaryPiece = 6;

// length bytes of letters and digits in no word-like order, from a different place in the cycle
// for each seed; no zero byte, so a copy that stops at a terminator still shows.
inline std::string canary(size_t length, size_t seed = 0) {
    static const char kAlphabet[] = "Zq7xW3kVj9QfX2mHb8LpRt5Yg4NcKs6D";
    std::string bytes;
    for (size_t i = 0; i < length; ++i) {
        bytes += kAlphabet[(i * 13 + seed) % (sizeof kAlphabet - 1)];
    }
    return bytes;
}

// Every kCanaryPiece consecutive bytes of one secret (all of it, when shorter), for a search that
// allocates nothing: it also runs inside the allocator's free observer.
class CanaryIndex {
  public:
    explicit CanaryIndex(const std::string &secret)
        : piece_(secret.size() < kCanaryPiece ? secret.size() : kCanaryPiece) {
        for (size_t start = 0; piece_ > 0 && start + piece_ <= secret.size(); ++start) {
            pieces_.insert(pack(reinterpret_cast<const unsigned char *>(secret.data()) + start));
        }
    }

    // True when a piece of the secret occurs in [bytes, bytes + size).
    bool foundIn(const void *bytes, size_t size) const {
        const auto *haystack = static_cast<const unsigned char *>(bytes);
        for (size_t at = 0; haystack != nullptr && piece_ > 0 && at + piece_ <= size; ++at) {
            if (pieces_.count(pack(haystack + at)) != 0) {
                return true;
            }
        }
        return false;
    }

    bool foundIn(const std::string &text) const {
        return foundIn(text.data(), text.size());
    }

  private:
    uint64_t pack(const unsigned char *bytes) const {
        uint64_t packed = 0;
        for (size_t i = 0; i < piece_; ++i) {
            packed = (packed << 8) | bytes[i];
        }
        return packed;
    }

    size_t piece_;
    std::unordered_set<uint64_t> pieces_;
};

}  // namespace qelvux::test

#endif  // QELVUX_TESTS_CANARY_H
