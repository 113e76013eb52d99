// SPDX-License-Identifier: Apache-2.0
// text_quote.cpp - C-style quoting.
#include "text_quote.h"

#include <stdio.h>

namespace qelvux::authhost {

// Renders arbitrary bytes as text for a terminal, in two ways. The quoting functions work byte by
// byte and escape everything outside printable ASCII, while printableOrQuoted keeps valid UTF-8
// readable and falls back to quoting the whole string. The std::string overloads pass data() and
// size(), so embedded zero bytes are escaped rather than ending the text.
std::string quoted(const char *bytes, size_t size) {
    std::string out = "\"";
    for (size_t i = 0; i < size; ++i) {
        // Without the cast, a byte such as 0xe9 could be negative where char is signed, and %02x
        // would print more than two digits.
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c >= 0x20 && c < 0x7f) {
                    out += static_cast<char>(c);
                } else {
                    char escape[5];
                    snprintf(escape, sizeof escape, "\\x%02x", c);
                    out += escape;
                }
        }
    }
    out += '"';
    return out;
}

std::string quoted(const std::string &bytes) {
    return quoted(bytes.data(), bytes.size());
}

std::string quotedShort(const char *bytes, size_t size) {
    constexpr size_t kShown = 48;
    // Up to 64 bytes are shown whole. At 65 the first 48 are kept, so a cut always hides at least
    // 17 bytes.
    if (size <= kShown + 16) {
        return quoted(bytes, size);
    }
    return quoted(bytes, kShown) + "... (" + std::to_string(size) + " bytes in all)";
}

namespace {

// Length of the printable UTF-8 character at bytes[0], or 0 for a control character, a C1
// control or a malformed sequence.
size_t printableLength(const unsigned char *bytes, size_t available) {
    unsigned char lead = bytes[0];
    if (lead < 0x80) {
        return lead >= 0x20 && lead < 0x7f ? 1 : 0;
    }
    // Continuation bytes and the overlong leads 0xc0 and 0xc1 give 0. Leads above 0xf4 come out as
    // 3 here and are refused by the next test, which also stops a cut-off sequence from being read
    // past its end.
    size_t length = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
    if (length == 0 || length > available || lead > 0xf4) {
        return 0;
    }
    // Keeps the lead's payload bits. For e2 82 ac the mask is 0x0f, and the point grows from 0x2
    // to 0x82 to 0x20ac.
    unsigned long point = lead & (0x7fu >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xc0) != 0x80) {
            return 0;
        }
        point = (point << 6) | (bytes[i] & 0x3fu);
    }
    // Indexed by length, to refuse overlong forms. Two bytes start at 0xa0 instead of 0x80, which
    // also drops the C1 controls: c2 85 gives 0x85 and is rejected.
    static const unsigned long kMinimum[] = {0, 0, 0xa0, 0x800, 0x10000};
    bool surrogate = point >= 0xd800 && point <= 0xdfff;
    return point < kMinimum[length] || point > 0x10ffff || surrogate ? 0 : length;
}

}  // namespace

std::string printableOrQuoted(const std::string &bytes) {
    const unsigned char *data = reinterpret_cast<const unsigned char *>(bytes.data());
    // One unprintable character quotes the whole string. An empty string comes back empty, without
    // quotes.
    for (size_t i = 0; i < bytes.size();) {
        size_t length = printableLength(data + i, bytes.size() - i);
        if (length == 0) {
            return quoted(bytes);
        }
        i += length;
    }
    return bytes;
}

std::string quotedShort(const std::string &bytes) {
    return quotedShort(bytes.data(), bytes.size());
}

}  // namespace qelvux::authhost
