// SPDX-License-Identifier: Apache-2.0
// utf8.h - the one UTF-8 decoder of authhost's quoting and JSON.
#ifndef AUTHHOST_UTF8_H
#define AUTHHOST_UTF8_H

#include <stddef.h>

namespace qelvux::authhost {

// Length of the well-formed UTF-8 sequence of two to four bytes at bytes[0], or 0 when it is not
// one: no overlong form, surrogate or value above U+10FFFF, and never past available bytes.
size_t utf8SequenceLength(const unsigned char *bytes, size_t available);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_UTF8_H
