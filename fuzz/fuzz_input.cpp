// SPDX-License-Identifier: Apache-2.0
// fuzz_input.cpp - decoding the fuzzer's bytes.
#include "fuzz_input.h"

#include <limits>

namespace qelvux::fuzz {
namespace {

// Every read ends in byte(), which moves one position forward and yields zero once the data is
// used up, so the other readers need no end checks of their own. The table supplies length() with
// values at and beside the limits.
constexpr int32_t kBoundaries[] = {std::numeric_limits<int32_t>::min(),
                                   -8193,
                                   -1,
                                   0,
                                   1,
                                   2,
                                   9,
                                   10,
                                   11,
                                   12,
                                   1063,
                                   1064,
                                   1065,
                                   8191,
                                   8192,
                                   8193,
                                   std::numeric_limits<int32_t>::max()};

}  // namespace

uint8_t Input::byte() {
    return at_ < size_ ? data_[at_++] : 0;
}

uint32_t Input::word() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // The first byte ends up highest: 01 02 03 04 gives 0x01020304, and a lone 12 before the
        // end gives 0x12000000.
        value = (value << 8) | byte();
    }
    return value;
}

int32_t Input::length() {
    // Five of the eight values lead to a short length of 0 to 23. On used-up input this picks case
    // 0 and its first entry, the int32_t minimum.
    switch (byte() % 8) {
        case 0:
            return kBoundaries[pick(sizeof kBoundaries / sizeof kBoundaries[0])];
        case 1:
            return static_cast<int32_t>(byte()) * 37;  // up to 9435, across both limits
        case 2:
            return static_cast<int32_t>(word());
        default:
            return byte() % 24;
    }
}

std::string Input::bytes(size_t count) {
    std::string out;
    out.reserve(count);
    while (out.size() < count && !done()) {
        out.push_back(static_cast<char>(byte()));
    }
    // The filler follows the position in the string, not the start of the gap: two input bytes and
    // a count of 5 end in "cde".
    for (size_t i = out.size(); i < count; ++i) {
        out.push_back(static_cast<char>('a' + i % 26));
    }
    return out;
}

}  // namespace qelvux::fuzz
