// SPDX-License-Identifier: Apache-2.0
// hex_dump_test.cpp - the whole dump of a token, masked and revealed, against its expected
// text, and the hex string.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "output/hex_dump.h"

namespace {

using qelvux::authhost::ByteRange;

// Compares the text that writeHexDump and writeHexString send to a stream with literal expected
// output. The helper hands the writer a temporary file, takes the position after writing as the
// length, then rewinds and reads that much back, so the writer must leave the stream at its end.
// The rewind is also what C requires between writing and reading one stream. The helper returns a
// value, which rules out ASSERT macros, hence the plain return when no file could be made.
template <class Write>
std::string captured(Write write) {
    FILE *out = tmpfile();
    EXPECT_NE(out, nullptr);
    if (out == nullptr) {
        return "";
    }
    write(out);
    std::string text(static_cast<size_t>(ftell(out)), '\0');
    rewind(out);
    EXPECT_EQ(fread(&text[0], 1, text.size(), out), text.size());
    EXPECT_EQ(fclose(out), 0);
    return text;
}

// A user ID and password token: 16 header bytes, "hunter2", "alice", three zeros.
const std::string kToken = std::string("\0\0\0\1\0\0\0\0\0\0\0\7\0\0\0\5", 16) + "hunter2" +
                           "alice" + std::string(3, '\0');

// The token is 16 + 7 + 5 + 3 = 31 bytes, so the second row is one byte short and has to be padded
// for the text column to line up.
TEST(HexDump, RevealedAndMaskedTokens) {
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(kToken.data());
    std::string revealed = captured(
        [&](FILE *out) { qelvux::authhost::writeHexDump(out, bytes, kToken.size(), ByteRange{}); });
    EXPECT_EQ(revealed,
              "  0000  00 00 00 01 00 00 00 00  00 00 00 07 00 00 00 05  |................|\n"
              "  0010  68 75 6e 74 65 72 32 61  6c 69 63 65 00 00 00     |hunter2alice... |\n");
    // The range is half open: 16 is the first byte of the password and 23 = 16 + 7 is the "a" of
    // "alice", which stays visible.
    std::string masked = captured([&](FILE *out) {
        qelvux::authhost::writeHexDump(out, bytes, kToken.size(), ByteRange{16, 23});
    });
    EXPECT_EQ(masked,
              "  0000  00 00 00 01 00 00 00 00  00 00 00 07 00 00 00 05  |................|\n"
              "  0010  ** ** ** ** ** ** ** 61  6c 69 63 65 00 00 00     |*******alice... |\n");
    // Bytes 16 to 22 all lie in the second row, so an unmasked password would stand unbroken in
    // the text column and be found.
    EXPECT_EQ(masked.find("hunter2"), std::string::npos);
}

// Sixteen bytes must give one full row and no empty one after it; the mask {15, 16} covers just
// the last byte.
TEST(HexDump, RowsOfExactlySixteenAndNone) {
    std::string sixteen = "0123456789abcdef";
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(sixteen.data());
    EXPECT_EQ(captured([&](FILE *out) {
                  qelvux::authhost::writeHexDump(out, bytes, 16, ByteRange{15, 16});
              }),
              "  0000  30 31 32 33 34 35 36 37  38 39 61 62 63 64 65 **  |0123456789abcde*|\n");
    EXPECT_EQ(
        captured([&](FILE *out) { qelvux::authhost::writeHexDump(out, bytes, 0, ByteRange{}); }),
        "");
    // 0x1001 is 4097 bytes: 256 full rows and a single byte at offset 1000, which takes the offset
    // to its fourth digit.
    std::string wide(0x1001, '\x7f');
    std::string dump = captured([&](FILE *out) {
        qelvux::authhost::writeHexDump(out, reinterpret_cast<const unsigned char *>(wide.data()),
                                       wide.size(), ByteRange{});
    });
    // The hex column is 48 characters wide; "7f " uses 3 of them, which leaves 45 spaces before
    // the two that precede the bar.
    EXPECT_NE(dump.find("\n  1000  7f " + std::string(45, ' ') + "  |.               |\n"),
              std::string::npos)
        << dump.substr(dump.size() - 200);
}

TEST(HexDump, EveryByteInHexAndAsText) {
    std::string all;
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int c = 0; c < 256; ++c) {
        all += static_cast<char>(c);
    }
    std::string dump = captured([&](FILE *out) {
        qelvux::authhost::writeHexDump(out, reinterpret_cast<const unsigned char *>(all.data()),
                                       all.size(), ByteRange{});
    });
    // Bytes 20 to 7e appear as themselves and the others as dots, so the edges to watch are 1f,
    // 20, 7e and 7f.
    const char *rows[] = {
        "  0000  00 01 02 03 04 05 06 07  08 09 0a 0b 0c 0d 0e 0f  |................|\n",
        "  0010  10 11 12 13 14 15 16 17  18 19 1a 1b 1c 1d 1e 1f  |................|\n",
        "  0020  20 21 22 23 24 25 26 27  28 29 2a 2b 2c 2d 2e 2f  | !\"#$%&'()*+,-./|\n",
        "  0030  30 31 32 33 34 35 36 37  38 39 3a 3b 3c 3d 3e 3f  |0123456789:;<=>?|\n",
        "  0040  40 41 42 43 44 45 46 47  48 49 4a 4b 4c 4d 4e 4f  |@ABCDEFGHIJKLMNO|\n",
        "  0050  50 51 52 53 54 55 56 57  58 59 5a 5b 5c 5d 5e 5f  |PQRSTUVWXYZ[\\]^_|\n",
        "  0060  60 61 62 63 64 65 66 67  68 69 6a 6b 6c 6d 6e 6f  |`abcdefghijklmno|\n",
        "  0070  70 71 72 73 74 75 76 77  78 79 7a 7b 7c 7d 7e 7f  |pqrstuvwxyz{|}~.|\n",
        "  0080  80 81 82 83 84 85 86 87  88 89 8a 8b 8c 8d 8e 8f  |................|\n",
        "  0090  90 91 92 93 94 95 96 97  98 99 9a 9b 9c 9d 9e 9f  |................|\n",
        "  00a0  a0 a1 a2 a3 a4 a5 a6 a7  a8 a9 aa ab ac ad ae af  |................|\n",
        "  00b0  b0 b1 b2 b3 b4 b5 b6 b7  b8 b9 ba bb bc bd be bf  |................|\n",
        "  00c0  c0 c1 c2 c3 c4 c5 c6 c7  c8 c9 ca cb cc cd ce cf  |................|\n",
        "  00d0  d0 d1 d2 d3 d4 d5 d6 d7  d8 d9 da db dc dd de df  |................|\n",
        "  00e0  e0 e1 e2 e3 e4 e5 e6 e7  e8 e9 ea eb ec ed ee ef  |................|\n",
        "  00f0  f0 f1 f2 f3 f4 f5 f6 f7  f8 f9 fa fb fc fd fe ff  |................|\n",
    };
    std::string expected;
    for (const char *row : rows) {
        expected += row;
    }
    EXPECT_EQ(dump, expected);
}

// The mask counts from the pointer passed in, not from the start of the token: after bytes + 16,
// the password is {0, 7}. Its 7 bytes become 14 zeros, so the string keeps its length of two
// digits a byte, and no line end follows.
TEST(HexDump, HexStringWithTheMaskAsZeros) {
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(kToken.data());
    EXPECT_EQ(captured([&](FILE *out) {
                  qelvux::authhost::writeHexString(out, bytes + 16, 12, ByteRange{0, 7});
              }),
              "00000000000000616c696365");
    EXPECT_EQ(captured([&](FILE *out) {
                  qelvux::authhost::writeHexString(out, bytes + 16, 7, ByteRange{});
              }),
              "68756e74657232");
}

}  // namespace
