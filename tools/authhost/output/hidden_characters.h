// SPDX-License-Identifier: Apache-2.0
// hidden_characters.h - the characters that print as nothing or change how the text around them
// reads: C1 controls, bidirectional controls, line and paragraph separators, zero-width and
// other invisible format characters. A text from the library with one of them is escaped, in
// the text report and in JSON alike.
#ifndef AUTHHOST_HIDDEN_CHARACTERS_H
#define AUTHHOST_HIDDEN_CHARACTERS_H

#include <stddef.h>
#include <stdint.h>

namespace qelvux::authhost {

// The code point of the well-formed sequence of length bytes at bytes[0].
uint32_t utf8CodePoint(const unsigned char *bytes, size_t length);

bool isHiddenCharacter(uint32_t codePoint);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_HIDDEN_CHARACTERS_H
