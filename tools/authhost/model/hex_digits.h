// SPDX-License-Identifier: Apache-2.0
// hex_digits.h - the one table of lowercase hex digits that every hex writer in authhost uses.
#ifndef AUTHHOST_HEX_DIGITS_H
#define AUTHHOST_HEX_DIGITS_H

namespace qelvux::authhost {

constexpr char kHexDigits[] = "0123456789abcdef";
static_assert(sizeof kHexDigits == 16 + 1, "one digit for each value of four bits");

constexpr char hexDigit(unsigned value) {
    return kHexDigits[value & 0xf];
}

}  // namespace qelvux::authhost

#endif  // AUTHHOST_HEX_DIGITS_H
