// SPDX-License-Identifier: Apache-2.0
// hex_dump.cpp - formats each row in a small buffer that is wiped once written; the stream's own
// buffer is wiped at exit (main.cpp), so revealed secret bytes do not linger in the tool's
// memory.
#include "output/hex_dump.h"

#include "model/hex_digits.h"
#include "secret/secret_bytes.h"

namespace qelvux::authhost {
namespace {

constexpr size_t kRowBytes = 16;

bool isMasked(ByteRange masked, size_t offset) {
    return offset >= masked.begin && offset < masked.end;
}

}  // namespace

void writeHexDump(FILE *out, const unsigned char *bytes, size_t size, ByteRange masked) {
    char row[96];
    for (size_t start = 0; start < size; start += kRowBytes) {
        size_t used = static_cast<size_t>(snprintf(row, sizeof row, "  %04zx ", start));
        char text[kRowBytes + 1] = {};
        for (size_t i = 0; i < kRowBytes; ++i) {
            size_t offset = start + i;
            if (i == kRowBytes / 2) {
                row[used++] = ' ';
            }
            row[used++] = ' ';
            if (offset >= size) {
                row[used++] = ' ';
                row[used++] = ' ';
                text[i] = ' ';
                continue;
            }
            unsigned char c = bytes[offset];
            if (isMasked(masked, offset)) {
                row[used++] = '*';
                row[used++] = '*';
                text[i] = '*';
            } else {
                row[used++] = hexDigit(c >> 4);
                row[used++] = hexDigit(c);
                text[i] = c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '.';
            }
        }
        row[used] = '\0';
        fprintf(out, "%s  |%s|\n", row, text);
        wipeMemory(row, sizeof row);
        wipeMemory(text, sizeof text);
    }
}

void writeHexString(FILE *out, const unsigned char *bytes, size_t size, ByteRange masked) {
    for (size_t offset = 0; offset < size; ++offset) {
        if (isMasked(masked, offset)) {
            fputs("00", out);
        } else {
            fputc(hexDigit(bytes[offset] >> 4), out);
            fputc(hexDigit(bytes[offset]), out);
        }
    }
}

}  // namespace qelvux::authhost
