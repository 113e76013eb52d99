// SPDX-License-Identifier: Apache-2.0
// hidden_characters.cpp - one table of ranges.
#include "output/hidden_characters.h"

namespace qelvux::authhost {
namespace {

struct Range {
    uint32_t first;
    uint32_t last;
};

constexpr Range kHidden[] = {
    {0x0080, 0x009f},  // C1 controls, CSI among them
    {0x00ad, 0x00ad},  // soft hyphen
    {0x061c, 0x061c},  // Arabic letter mark
    {0x180e, 0x180e},  // Mongolian vowel separator
    {0x200b,
     0x200f},  // zero-width space, non-joiner, joiner; left-to-right and right-to-left marks
    {0x2028, 0x202e},  // line and paragraph separators; embeddings and overrides
    {0x2060, 0x2064},  // word joiner and the invisible operators
    {0x2066, 0x2069},  // isolates
    {0xfeff, 0xfeff},  // zero-width no-break space
};

}  // namespace

uint32_t utf8CodePoint(const unsigned char *bytes, size_t length) {
    static const unsigned char kLeadBits[] = {0, 0x7f, 0x1f, 0x0f, 0x07};
    uint32_t point = bytes[0] & (length < 5 ? kLeadBits[length] : 0u);
    for (size_t i = 1; i < length; ++i) {
        point = (point << 6) | (bytes[i] & 0x3fu);
    }
    return point;
}

bool isHiddenCharacter(uint32_t codePoint) {
    for (const Range &range : kHidden) {
        if (codePoint >= range.first && codePoint <= range.last) {
            return true;
        }
    }
    return false;
}

}  // namespace qelvux::authhost
