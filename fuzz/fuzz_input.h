// SPDX-License-Identifier: Apache-2.0
// fuzz_input.h - reads the fuzzer's bytes front to back as the arguments of host calls: slots,
// flags, lengths from the boundaries that matter or from anywhere, and the bytes themselves.
// Past the end every read yields zero, so any input decodes to a finite sequence.
#ifndef QELVUX_FUZZ_INPUT_H
#define QELVUX_FUZZ_INPUT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace qelvux::fuzz {

class Input {
  public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    bool done() const {
        return at_ >= size_;
    }
    uint8_t byte();
    bool flag() {
        return (byte() & 1) != 0;
    }
    uint32_t word();
    size_t pick(size_t count) {
        return byte() % count;
    }

    // A length for a host byte string: a boundary (limits, the principal name's size, the
    // extremes of the type) or a small, medium or arbitrary value.
    int32_t length();

    // count bytes: as many from the input as it still has, then a filler pattern.
    std::string bytes(size_t count);

  private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace qelvux::fuzz

#endif  // QELVUX_FUZZ_INPUT_H
