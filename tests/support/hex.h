// SPDX-License-Identifier: Apache-2.0
// hex.h - bytes as lower-case hex digits and back, for failure messages and golden vectors.
#ifndef QELVUX_TESTS_HEX_H
#define QELVUX_TESTS_HEX_H

#include <string>

namespace qelvux::test {

std::string toHex(const std::string &bytes);  // "0a1b..."
// The bytes of an even number of hex digits; false, with *bytes untouched, for anything else.
bool fromHex(const std::string &hex, std::string *bytes);
// For digits known to be good: a bad string gives no bytes.
std::string fromHex(const std::string &hex);

}  // namespace qelvux::test

#endif  // QELVUX_TESTS_HEX_H
