// SPDX-License-Identifier: Apache-2.0
// utf8.cpp - decodes one sequence and checks its value.
#include "output/utf8.h"

#include <stdint.h>

namespace qelvux::authhost {

size_t utf8SequenceLength(const unsigned char *bytes, size_t available) {
    unsigned char lead = bytes[0];
    size_t length = 0;
    uint32_t minimum = 0;
    uint32_t point = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        minimum = 0x80;
        point = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        minimum = 0x800;
        point = lead & 0x0fu;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        minimum = 0x10000;
        point = lead & 0x07u;
    } else {
        return 0;
    }
    if (length > available) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xc0) != 0x80) {
            return 0;
        }
        point = (point << 6) | (bytes[i] & 0x3fu);
    }
    bool surrogate = point >= 0xd800 && point <= 0xdfff;
    return point < minimum || point > 0x10ffff || surrogate ? 0 : length;
}

}  // namespace qelvux::authhost
