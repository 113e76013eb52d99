// SPDX-License-Identifier: Apache-2.0
// hex_dump_test.cpp - the whole dump of a token, masked and revealed, against its expected
// text, and the hex string.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "hex_dump.h"

namespace {

using qelvux::authhost::ByteRange;

// Runs a writer against a temporary file and returns what it wrote. The writers take a FILE
// pointer, so a real stream is used; tmpfile opens it in binary mode and it is removed when
// closed.
template <class Write>
std::string captured(Write write) {
    FILE *out = tmpfile();
    EXPECT_NE(out, nullptr);
    // EXPECT only records the failure, and ASSERT cannot be used in a function that returns a
    // value, so the null stream needs its own way out.
    if (out == nullptr) {
        return "";
    }
    write(out);
    // After writing, the position is the length of the output, so it must be taken before rewind.
    // The rewind is also what the C library requires between writing to a stream and reading from
    // it.
    std::string text(static_cast<size_t>(ftell(out)), '\0');
    rewind(out);
    EXPECT_EQ(fread(&text[0], 1, text.size(), out), text.size());
    fclose(out);
    return text;
}

// A user ID and password token: 16 header bytes, "hunter2", "alice", three zeros.
const std::string kToken = std::string("\0\0\0\1\0\0\0\0\0\0\0\7\0\0\0\5", 16) + "hunter2" +
                           "alice" + std::string(3, '\0');

TEST(HexDump, RevealedAndMaskedTokens) {
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(kToken.data());
    std::string revealed = captured(
        [&](FILE *out) { qelvux::authhost::writeHexDump(out, bytes, kToken.size(), ByteRange{}); });
    EXPECT_EQ(revealed,
              "  0000  00 00 00 01 00 00 00 00  00 00 00 07 00 00 00 05  |................|\n"
              "  0010  68 75 6e 74 65 72 32 61  6c 69 63 65 00 00 00     |hunter2alice... |\n");
    // The range is half open and counts from the first byte of the token: 16 to 23 covers the
    // seven bytes of "hunter2", and the "a" at offset 23 shows again. The stars must appear in
    // both the hex and the text column, since either would give the password away.
    std::string masked = captured([&](FILE *out) {
        qelvux::authhost::writeHexDump(out, bytes, kToken.size(), ByteRange{16, 23});
    });
    EXPECT_EQ(masked,
              "  0000  00 00 00 01 00 00 00 00  00 00 00 07 00 00 00 05  |................|\n"
              "  0010  ** ** ** ** ** ** ** 61  6c 69 63 65 00 00 00     |*******alice... |\n");
    EXPECT_EQ(masked.find("hunter2"), std::string::npos);
}

TEST(HexDump, RowsOfExactlySixteenAndNone) {
    std::string sixteen = "0123456789abcdef";
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(sixteen.data());
    // A full row must not be followed by an empty one. The range 15 to 16 masks just the last
    // byte, which tests the end of the row.
    EXPECT_EQ(captured([&](FILE *out) {
                  qelvux::authhost::writeHexDump(out, bytes, 16, ByteRange{15, 16});
              }),
              "  0000  30 31 32 33 34 35 36 37  38 39 61 62 63 64 65 **  |0123456789abcde*|\n");
    EXPECT_EQ(
        captured([&](FILE *out) { qelvux::authhost::writeHexDump(out, bytes, 0, ByteRange{}); }),
        "");
    // 0x1001 bytes make 256 full rows and one row of a single byte at offset 1000, so all four
    // offset digits are in use. The 45 spaces are the 15 absent bytes at three columns each, which
    // keeps the text column in line with the full rows. 0x7f is not printable and shows as a dot.
    std::string wide(0x1001, '\x7f');
    std::string dump = captured([&](FILE *out) {
        qelvux::authhost::writeHexDump(out, reinterpret_cast<const unsigned char *>(wide.data()),
                                       wide.size(), ByteRange{});
    });
    EXPECT_NE(dump.find("\n  1000  7f " + std::string(45, ' ') + "  |.               |\n"),
              std::string::npos)
        << dump.substr(dump.size() - 200);
}

TEST(HexDump, HexStringWithTheMaskAsZeros) {
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(kToken.data());
    // The range counts from the pointer passed in, not from the start of the token: the call
    // starts at byte 16, so the password is 0 to 7. Its seven bytes become fourteen zeros and
    // "alice" follows as 616c696365, so the string keeps its length.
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
