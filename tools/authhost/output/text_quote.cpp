// SPDX-License-Identifier: Apache-2.0
// text_quote.cpp - C-style quoting.
#include "output/text_quote.h"

#include "model/hex_digits.h"
#include "output/hidden_characters.h"
#include "output/utf8.h"
#include "secret/wiping_allocator.h"

namespace qelvux::authhost {

namespace {

constexpr size_t kShownBytes = 48;

// The byte as it appears between the quotes; returns the length written to escape.
size_t escapeByte(unsigned char c, char escape[4]) {
    const char *named = c == '"'    ? "\\\""
                        : c == '\\' ? "\\\\"
                        : c == '\n' ? "\\n"
                        : c == '\t' ? "\\t"
                        : c == '\r' ? "\\r"
                                    : nullptr;
    if (named != nullptr) {
        escape[0] = named[0];
        escape[1] = named[1];
        return 2;
    }
    if (c >= 0x20 && c < 0x7f) {
        escape[0] = static_cast<char>(c);
        return 1;
    }
    escape[0] = '\\';
    escape[1] = 'x';
    escape[2] = hexDigit(c >> 4);
    escape[3] = hexDigit(c);
    return 4;
}

bool shortened(size_t size) {
    return size > kShownBytes + 16;
}

}  // namespace

std::string quoted(const char *bytes, size_t size) {
    std::string out = "\"";
    for (size_t i = 0; i < size; ++i) {
        char escape[4] = {};
        out.append(escape, escapeByte(static_cast<unsigned char>(bytes[i]), escape));
    }
    out += '"';
    return out;
}

std::string quoted(const std::string &bytes) {
    return quoted(bytes.data(), bytes.size());
}

std::string quotedShort(const char *bytes, size_t size) {
    if (!shortened(size)) {
        return quoted(bytes, size);
    }
    return quoted(bytes, kShownBytes) + "... (" + std::to_string(size) + " bytes in all)";
}

void writeQuotedShort(FILE *out, const char *bytes, size_t size) {
    size_t shown = shortened(size) ? kShownBytes : size;
    fputc('"', out);
    for (size_t i = 0; i < shown; ++i) {
        char escape[4] = {};
        fwrite(escape, 1, escapeByte(static_cast<unsigned char>(bytes[i]), escape), out);
        wipeMemory(escape, sizeof escape);
    }
    fputc('"', out);
    if (shown < size) {
        fprintf(out, "... (%zu bytes in all)", size);
    }
}

namespace {

// Length of the printable UTF-8 character at bytes[0], or 0 for a control character, a hidden
// one (C1, bidirectional, separator, zero-width) or a malformed sequence.
size_t printableLength(const unsigned char *bytes, size_t available) {
    unsigned char lead = bytes[0];
    if (lead < 0x80) {
        return lead >= 0x20 && lead < 0x7f ? 1 : 0;
    }
    size_t length = utf8SequenceLength(bytes, available);
    return length != 0 && isHiddenCharacter(utf8CodePoint(bytes, length)) ? 0 : length;
}

}  // namespace

std::string printableOrQuoted(const std::string &bytes) {
    const unsigned char *data = reinterpret_cast<const unsigned char *>(bytes.data());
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
