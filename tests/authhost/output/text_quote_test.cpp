// SPDX-License-Identifier: Apache-2.0
// text_quote_test.cpp - quoting of every byte, the shortening around its limit, the streamed
// form the revealed secret takes, and which UTF-8 reads as typed.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "output/text_quote.h"

namespace {

using qelvux::authhost::printableOrQuoted;

using qelvux::authhost::quotedShort;

// Writes the quoted form to a temporary file and reads it back, so the tests can compare the
// streamed output with the strings that quoted and quotedShort return.
std::string streamed(const std::string &bytes) {
    FILE *out = tmpfile();
    EXPECT_NE(out, nullptr);
    // EXPECT_NE records the failure but lets the function run on, so this return keeps a null
    // stream out of the calls below.
    if (out == nullptr) {
        return "";
    }
    qelvux::authhost::writeQuotedShort(out, bytes.data(), bytes.size());
    // The file position after writing is the number of bytes written, so it has to be taken before
    // rewind sets it back to 0.
    std::string text(static_cast<size_t>(ftell(out)), '\0');
    rewind(out);
    // With an item size of 1, fread returns a byte count, so a short read shows up as a mismatch
    // with text.size().
    EXPECT_EQ(fread(&text[0], 1, text.size(), out), text.size());
    EXPECT_EQ(fclose(out), 0);
    return text;
}

// What each byte becomes between the quotes, written out by hand for the named ones.
std::string expectedEscape(int c) {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\n':
            return "\\n";
        case '\t':
            return "\\t";
        case '\r':
            return "\\r";
        default:
            break;
    }
    // The quote and the backslash lie in this range too, but the switch has already returned for
    // them.
    if (c >= 0x20 && c <= 0x7e) {
        return std::string(1, static_cast<char>(c));
    }
    const char digits[] = "0123456789abcdef";
    // The high four bits pick the first digit and the low four the second: 0x1b gives 1 and b.
    // This needs c between 0 and 255; a negative value would index before the array.
    return std::string("\\x") + digits[c >> 4] + digits[c & 15];
}

TEST(Quoting, EveryByteHasItsEscape) {
    // An int counter can reach 256 and end the loop; an unsigned char would wrap to 0 after 255.
    for (int c = 0; c < 256; ++c) {
        std::string byte(1, static_cast<char>(c));
        // '"' rather than "\"": g++ 12 at -O3 takes the literal + std::string&& for an
        // overlapping copy (-Wrestrict).
        std::string expected = '"' + expectedEscape(c) + '"';
        EXPECT_EQ(qelvux::authhost::quoted(byte), expected) << "byte " << c;
        EXPECT_EQ(quotedShort(byte), expected) << "byte " << c;
        EXPECT_EQ(streamed(byte), expected) << "byte " << c;
    }
    // Literal results check expectedEscape itself, since the loop above only shows that the code
    // and this model agree.
    EXPECT_EQ(expectedEscape(0x00), "\\x00");
    EXPECT_EQ(expectedEscape(0x1b), "\\x1b");
    EXPECT_EQ(expectedEscape(0x7f), "\\x7f");
    EXPECT_EQ(expectedEscape(0xff), "\\xff");
    // The explicit length 3 keeps the byte after the NUL; built from the literal alone, the string
    // would end at "a".
    EXPECT_EQ(qelvux::authhost::quoted(std::string("a\0b", 3)), "\"a\\x00b\"");
}

TEST(Quoting, LongValuesAreShortenedPastSixtyFourBytes) {
    // Sizes on both sides of the two limits: 64 bytes are shown whole, while 65 give the first 48
    // and "... (65 bytes in all)".
    for (size_t size : {0u, 1u, 47u, 48u, 49u, 63u, 64u, 65u, 66u, 200u}) {
        std::string value;
        for (size_t i = 0; i < size; ++i) {
            // Cycling letters make a wrong cut visible: the last byte kept, at index 47, is 'v'
            // and the next would be 'w'. None of them needs an escape, so the expected text can
            // hold them unchanged.
            value += static_cast<char>('a' + i % 26);
        }
        std::string expected = size <= 64 ? "\"" + value + "\""
                                          : '"' + value.substr(0, 48) + "\"... (" +
                                                std::to_string(size) + " bytes in all)";
        EXPECT_EQ(quotedShort(value), expected) << size;
        EXPECT_EQ(streamed(value), expected) << size;
        // The plain quoted form has no limit, so even 200 bytes come back in full.
        EXPECT_EQ(qelvux::authhost::quoted(value), "\"" + value + "\"") << size;
    }
    // Escapes count as the one byte they stand for.
    std::string controls(65, '\x01');
    // Five characters are the opening quote and one four-character escape.
    EXPECT_EQ(quotedShort(controls).substr(0, 5), "\"\\x01");
    EXPECT_EQ(streamed(controls), quotedShort(controls));
}

TEST(Quoting, PrintableUtf8ReadsAsTypedAndAnythingElseIsQuoted) {
    struct Row {
        const char *what;
        std::string bytes;
        // True expects the bytes back unchanged and without quotes, even when empty; false expects
        // exactly what quoted returns.
        bool asTyped;
    } const rows[] = {
        {"ASCII", "alice", true},
        {"empty", "", true},
        {"space and tilde", " ~", true},
        {"2 bytes: U+00E9", "jos\xc3\xa9", true},
        {"2 bytes: U+00A0, the first after C1", "\xc2\xa0", true},
        {"2 bytes: U+07FF", "\xdf\xbf", true},
        {"3 bytes: U+0800", "\xe0\xa0\x80", true},
        {"3 bytes: U+20AC", "\xe2\x82\xac", true},
        {"3 bytes: U+D7FF", "\xed\x9f\xbf", true},
        {"3 bytes: U+E000", "\xee\x80\x80", true},
        {"3 bytes: U+FFFD", "\xef\xbf\xbd", true},
        {"4 bytes: U+10000", "\xf0\x90\x80\x80", true},
        {"4 bytes: U+1F600", "\xf0\x9f\x98\x80", true},
        {"4 bytes: U+40000", "\xf1\x80\x80\x80", true},
        {"4 bytes: U+10FFFF", "\xf4\x8f\xbf\xbf", true},
        {"C0 control", "a\x1b[2J", false},
        {"C0 control: the last", "a\x1f", false},
        {"NUL", std::string("a\0", 2), false},
        {"DEL", "a\x7f", false},
        {"line end", "a\n", false},
        {"C1: U+0080", "\xc2\x80", false},
        {"C1: U+009B (CSI)", "\xc2\x9b", false},
        {"C1: U+009F", "\xc2\x9f", false},
        {"overlong 2 bytes", "\xc0\x80", false},
        {"overlong 2 bytes, C1", "\xc1\xbf", false},
        {"overlong 3 bytes", "\xe0\x80\x80", false},
        {"overlong 3 bytes, just under", "\xe0\x9f\xbf", false},
        {"overlong 4 bytes", "\xf0\x80\x80\x80", false},
        {"overlong 4 bytes, just under", "\xf0\x8f\xbf\xbf", false},
        {"surrogate U+D800", "\xed\xa0\x80", false},
        {"surrogate U+DFFF", "\xed\xbf\xbf", false},
        {"above U+10FFFF", "\xf4\x90\x80\x80", false},
        {"lead F5", "\xf5\x80\x80\x80", false},
        {"lead F5, three bytes", "\xf5\x80\x80", false},
        {"lead FD, three bytes", "\xfd\xbf\xbf", false},
        {"lead FF", "\xff", false},
        {"lone continuation", "\x80", false},
        {"continuation as a lead, three more after it", "\x81\x90\x80\x80", false},
        {"truncated 2 bytes", "\xc3", false},
        {"truncated 3 bytes", "\xe2\x82", false},
        {"truncated 4 bytes", "\xf0\x9f\x98", false},
        {"continuation missing", "\xe2\x41\x41", false},
        {"continuation missing last", "\xf0\x9f\x98\x41", false},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(printableOrQuoted(row.bytes),
                  row.asTyped ? row.bytes : qelvux::authhost::quoted(row.bytes))
            << row.what;
        if (row.asTyped) {
            // Inside other text too, and not only at its end.
            std::string framed = "<" + row.bytes + ">";
            // The closing bracket shows that reading resumes at the right byte after a multi-byte
            // character.
            EXPECT_EQ(printableOrQuoted(framed), framed) << row.what;
        } else {
            // One unprintable part gets the whole value quoted, so the valid U+00E9 in front is
            // expected as \xc3\xa9 too. The space after the row's bytes is no continuation byte,
            // so it can't complete a truncated sequence.
            std::string framed = "ok \xc3\xa9 " + row.bytes + " ok";
            EXPECT_EQ(printableOrQuoted(framed), qelvux::authhost::quoted(framed)) << row.what;
        }
    }
}

}  // namespace
