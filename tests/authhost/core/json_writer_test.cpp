// SPDX-License-Identifier: Apache-2.0
// json_writer_test.cpp - every byte as a JSON string, read back with a JSON library: ASCII
// exactly, well-formed UTF-8 exactly, anything else as U+FFFD; and the hex string.
#include <gtest/gtest.h>
#include <stdio.h>

#include <nlohmann/json.hpp>
#include <string>

#include "json_writer.h"

namespace {

// Writes the bytes twice into one object, as the string "value" and as the hex string "hex", and
// returns the text of the document. Each value directly follows its key.
std::string written(const std::string &bytes) {
    FILE *out = tmpfile();
    EXPECT_NE(out, nullptr);
    if (out == nullptr) {
        return "";
    }
    qelvux::authhost::JsonWriter json(out);
    json.beginObject();
    json.key("value");
    json.string(bytes);
    json.key("hex");
    // The first byte is masked when there are at least two. A single byte is left unmasked, so one
    // helper covers both a masked and an unmasked hex string.
    json.hexString(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                   qelvux::authhost::ByteRange{0, bytes.size() > 1 ? 1u : 0u});
    json.endObject();
    json.finish();
    // The length is taken after finish, so whatever that call writes is part of the text that gets
    // parsed.
    std::string text(static_cast<size_t>(ftell(out)), '\0');
    rewind(out);
    EXPECT_EQ(fread(&text[0], 1, text.size(), out), text.size());
    EXPECT_EQ(fclose(out), 0);
    return text;
}

// The string read back, or a note that the text was not one JSON document.
std::string readBack(const std::string &text, const char *member = "value") {
    // With the last argument false the parser returns a discarded value instead of throwing. The
    // note returned below then fails the caller's comparison and shows the text that did not
    // parse.
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.contains(member)) {
        return "not JSON: " + text;
    }
    return value.at(member).get<std::string>();
}

// U+FFFD, the replacement character, in UTF-8.
const std::string kReplacement = "\xef\xbf\xbd";

TEST(JsonWriter, EveryByteReadsBack) {
    for (int c = 0; c < 256; ++c) {
        std::string byte(1, static_cast<char>(c));
        std::string text = written(byte);
        // A byte of 0x80 or more is not valid UTF-8 on its own, so each of the upper 128 values
        // must read back as one replacement character. Zero is included, which shows that the
        // string is written by length and not up to a terminator.
        EXPECT_EQ(readBack(text), c < 0x80 ? byte : kReplacement) << "byte " << c;
        // Reading back is not enough for these, because a parser may accept a raw 0x7f. The search
        // is limited to the "value" member, since the layout of the document has newlines of its
        // own and byte 0x0a would be found there.
        if (c < 0x20 || c == 0x7f) {
            size_t begin = text.find("\"value\": ");
            size_t end = text.find(",\n", begin);
            ASSERT_NE(end, std::string::npos) << text;
            EXPECT_EQ(text.substr(begin, end - begin).find(byte), std::string::npos)
                << "byte " << c << " escaped";
        }
    }
}

// The valid rows sit at the edges of the UTF-8 ranges and the invalid ones just beyond them. Each
// byte of a malformed sequence gets its own replacement character, so the three bytes of a
// surrogate give three. A good byte after a broken sequence is kept: e2 82 followed by "z" gives
// two replacements and "z".
TEST(JsonWriter, WellFormedUtf8IsKeptAndTheRestReplaced) {
    struct Row {
        const char *what;
        std::string bytes;
        std::string readBack;
    } const rows[] = {
        {"U+0080, a C1 control, is still UTF-8", "\xc2\x80", "\xc2\x80"},
        {"U+00E9", "\xc3\xa9", "\xc3\xa9"},
        {"U+07FF", "\xdf\xbf", "\xdf\xbf"},
        {"U+0800", "\xe0\xa0\x80", "\xe0\xa0\x80"},
        {"U+D7FF", "\xed\x9f\xbf", "\xed\x9f\xbf"},
        {"U+E000", "\xee\x80\x80", "\xee\x80\x80"},
        {"U+10000", "\xf0\x90\x80\x80", "\xf0\x90\x80\x80"},
        {"U+40000", "\xf1\x80\x80\x80", "\xf1\x80\x80\x80"},
        {"U+10FFFF", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        {"overlong 2 bytes", "\xc1\xbf", kReplacement + kReplacement},
        {"overlong 3 bytes", "\xe0\x9f\xbf", kReplacement + kReplacement + kReplacement},
        {"overlong 4 bytes", "\xf0\x8f\xbf\xbf",
         kReplacement + kReplacement + kReplacement + kReplacement},
        {"surrogate", "\xed\xa0\x80", kReplacement + kReplacement + kReplacement},
        {"above U+10FFFF", "\xf4\x90\x80\x80",
         kReplacement + kReplacement + kReplacement + kReplacement},
        {"lead F5", "\xf5\x80\x80", kReplacement + kReplacement + kReplacement},
        {"continuation as a lead", "\x81\x90\x80\x80",
         kReplacement + kReplacement + kReplacement + kReplacement},
        {"truncated at the end", "a\xe2\x82", "a" + kReplacement + kReplacement},
        {"a continuation missing", "\xe2\x82z", kReplacement + kReplacement + "z"},
        {"quotes and escapes", "\"\\\n\t\r/", "\"\\\n\t\r/"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(readBack(written(row.bytes)), row.readBack) << row.what;
        // A row reads back unchanged exactly when its bytes are well formed, so the same table
        // also gives the answer expected from isValidUtf8, and the validator and the writer cannot
        // drift apart unnoticed.
        EXPECT_EQ(qelvux::authhost::isValidUtf8(
                      reinterpret_cast<const unsigned char *>(row.bytes.data()), row.bytes.size()),
                  row.bytes == row.readBack)
            << row.what;
    }
}

TEST(JsonWriter, HexStringsMaskWithZeros) {
    // Three bytes, so the first is masked: ab becomes 00, while cd and 01 stay. The single byte in
    // the next check is written as it is, 61.
    EXPECT_EQ(readBack(written("\xab\xcd\x01"), "hex"), "00cd01");
    EXPECT_EQ(readBack(written("a"), "hex"), "61");
}

}  // namespace
