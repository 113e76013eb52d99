// SPDX-License-Identifier: Apache-2.0
// json_writer_test.cpp - every byte as a JSON string, read back with a JSON library: ASCII
// exactly, well-formed UTF-8 exactly, anything else as U+FFFD; and the hex string.
#include <gtest/gtest.h>
#include <stdio.h>

#include <nlohmann/json.hpp>
#include <string>

#include "output/json_writer.h"

namespace {

// What write() put into a JsonWriter, as text.
template <typename Write>
std::string document(Write write) {
    FILE *out = tmpfile();
    EXPECT_NE(out, nullptr);
    if (out == nullptr) {
        return "";
    }
    qelvux::authhost::JsonWriter json(out);
    write(json);
    json.finish();
    std::string text(static_cast<size_t>(ftell(out)), '\0');
    rewind(out);
    EXPECT_EQ(fread(&text[0], 1, text.size(), out), text.size());
    EXPECT_EQ(fclose(out), 0);
    return text;
}

std::string written(const std::string &bytes) {
    return document([&bytes](qelvux::authhost::JsonWriter &json) {
        json.beginObject();
        json.key("value");
        json.string(bytes);
        json.key("hex");
        json.hexString(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                       qelvux::authhost::ByteRange{0, bytes.size() > 1 ? 1u : 0u});
        json.endObject();
    });
}

// The string read back, or a note that the text was not one JSON document.
std::string readBack(const std::string &text, const char *member = "value") {
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.contains(member)) {
        return "not JSON: " + text;
    }
    return value.at(member).get<std::string>();
}

const std::string kReplacement = "\xef\xbf\xbd";

TEST(JsonWriter, EveryByteReadsBack) {
    for (int c = 0; c < 256; ++c) {
        std::string byte(1, static_cast<char>(c));
        std::string text = written(byte);
        EXPECT_EQ(readBack(text), c < 0x80 ? byte : kReplacement) << "byte " << c;
        if (c < 0x20 || c == 0x7f) {
            size_t begin = text.find("\"value\": ");
            size_t end = text.find(",\n", begin);
            ASSERT_NE(end, std::string::npos) << text;
            EXPECT_EQ(text.substr(begin, end - begin).find(byte), std::string::npos)
                << "byte " << c << " escaped";
        }
    }
}

// The exact escape of each byte alone, from a model of its own: what a reader diffing two
// reports sees, beyond what a parser accepts.
TEST(JsonWriter, EveryByteHasOneSpelling) {
    for (int c = 0; c < 256; ++c) {
        std::string expected;
        if (c == '"' || c == '\\') {
            expected = std::string("\\") + static_cast<char>(c);
        } else if (c == '\n' || c == '\t' || c == '\r') {
            // Two chars, not a literal: g++ 12 at -O3 warns that the literal's copy may read past
            // it (-Wmaybe-uninitialized).
            expected = {'\\', c == '\n' ? 'n' : c == '\t' ? 't' : 'r'};
        } else if (c < 0x20 || c == 0x7f) {
            char control[7];
            snprintf(control, sizeof control, "\\u%04x", static_cast<unsigned>(c));
            expected = control;
        } else if (c < 0x80) {
            expected = std::string(1, static_cast<char>(c));
        } else {
            expected = "\\ufffd";
        }
        std::string byte(1, static_cast<char>(c));
        std::string text =
            document([&byte](qelvux::authhost::JsonWriter &json) { json.string(byte); });
        EXPECT_EQ(text, "\"" + expected + "\"\n") << "byte " << c;
    }
}

// Two spaces a level, members and elements each on a line of their own, empty ones closed at
// once: the layout people read and diff.
TEST(JsonWriter, LaysOutADocumentExactly) {
    std::string text = document([](qelvux::authhost::JsonWriter &json) {
        json.beginObject();
        json.key("name");
        json.string("x");
        json.key("empty");
        json.beginObject();
        json.endObject();
        json.key("none");
        json.beginArray();
        json.endArray();
        json.key("one");
        json.beginObject();
        json.key("n");
        json.number(1);
        json.endObject();
        json.key("single");
        json.beginArray();
        json.boolean(false);
        json.endArray();
        json.key("list");
        json.beginArray();
        json.number(-1);
        json.beginObject();
        json.key("ok");
        json.boolean(true);
        json.key("gone");
        json.null();
        json.endObject();
        json.endArray();
        json.endObject();
    });
    EXPECT_EQ(text,
              "{\n"
              "  \"name\": \"x\",\n"
              "  \"empty\": {},\n"
              "  \"none\": [],\n"
              "  \"one\": {\n"
              "    \"n\": 1\n"
              "  },\n"
              "  \"single\": [\n"
              "    false\n"
              "  ],\n"
              "  \"list\": [\n"
              "    -1,\n"
              "    {\n"
              "      \"ok\": true,\n"
              "      \"gone\": null\n"
              "    }\n"
              "  ]\n"
              "}\n");
}

// The stated length is the end: a sequence it cuts is not completed from the bytes after it.
TEST(JsonWriter, ASequenceCutByTheLengthIsNotReadPastIt) {
    const char euro[] = "a\xe2\x82\xac";
    std::string text =
        document([&euro](qelvux::authhost::JsonWriter &json) { json.string(euro, 3); });
    EXPECT_EQ(text, "\"a\\ufffd\\ufffd\"\n");
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(euro);
    EXPECT_FALSE(qelvux::authhost::isValidUtf8(bytes, 3));
    EXPECT_TRUE(qelvux::authhost::isValidUtf8(bytes, 4));
    const char cut[] = "a\x80";
    EXPECT_TRUE(qelvux::authhost::isValidUtf8(reinterpret_cast<const unsigned char *>(cut), 1));
}

// Each byte alone: ASCII, DEL included, can be carried exactly; no byte from 0x80 up can.
TEST(JsonWriter, OnlyAsciiBytesAreValidUtf8Alone) {
    for (int c = 0; c < 256; ++c) {
        unsigned char byte = static_cast<unsigned char>(c);
        EXPECT_EQ(qelvux::authhost::isValidUtf8(&byte, 1), c < 0x80) << "byte " << c;
    }
}

// What follows a sequence, well-formed or replaced, is written too.
TEST(JsonWriter, TheByteAfterASequenceIsKept) {
    std::string text = document([](qelvux::authhost::JsonWriter &json) {
        json.string(
            "\xe2\x82\xac"
            "a\xc3\xa9"
            "b");
    });
    EXPECT_EQ(text,
              "\"\xe2\x82\xac"
              "a\xc3\xa9"
              "b\"\n");
    text = document([](qelvux::authhost::JsonWriter &json) {
        json.string(
            "\x80"
            "a");
    });
    EXPECT_EQ(text,
              "\"\\ufffd"
              "a\"\n");
}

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
        EXPECT_EQ(qelvux::authhost::isValidUtf8(
                      reinterpret_cast<const unsigned char *>(row.bytes.data()), row.bytes.size()),
                  row.bytes == row.readBack)
            << row.what;
    }
}

TEST(JsonWriter, HexStringsMaskWithZeros) {
    EXPECT_EQ(readBack(written("\xab\xcd\x01"), "hex"), "00cd01");
    EXPECT_EQ(readBack(written("a"), "hex"), "61");
}

}  // namespace
