// SPDX-License-Identifier: Apache-2.0
// wide_text_test.cpp - the one pair of UTF-8 and UTF-16 converters that the loader and authhost
// share: every character makes the round trip, and anything that is not text fails, leaving
// nothing, instead of turning into U+FFFD.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wide_text_windows.h"

namespace {

using qelvux::host::toUtf8;
using qelvux::host::toWide;

// Both texts are built from literals without a length, so a row holding a zero character would be
// cut off there. The UTF-16 column counts on wchar_t being 16 bits wide, as it is on Windows.
struct TextCase {
    const char *name;
    std::string utf8;
    std::wstring utf16;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in a failure;
// without it the struct would be dumped as raw bytes.
void PrintTo(const TextCase &row, std::ostream *out) {
    *out << row.name;
}

class RoundTrip : public ::testing::TestWithParam<TextCase> {};

TEST_P(RoundTrip, GivesTheSameCharactersBothWays) {
    const TextCase &row = GetParam();
    // Text already in the output must be replaced. A converter that appended, or returned true
    // without writing, would fail the comparison, even for the empty row.
    std::wstring wide = L"left over";
    EXPECT_TRUE(toWide(row.utf8.data(), row.utf8.size(), &wide));
    EXPECT_EQ(wide, row.utf16);
    std::string text = "left over";
    EXPECT_TRUE(toUtf8(row.utf16.data(), row.utf16.size(), &text));
    EXPECT_EQ(text, row.utf8);
    // The storage a secret is kept in.
    std::vector<char> bytes(3, 'x');
    // The three bytes already in the vector must go too, the same rule as for the string.
    EXPECT_TRUE(toUtf8(row.utf16.data(), row.utf16.size(), &bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), row.utf8);
}

// The row of ends holds the first and last character of each UTF-8 length: U+0080 and U+07FF take
// two bytes, U+0800 and U+FFFF three, U+10000 and U+10FFFF four and a surrogate pair. A hex escape
// takes in every hex digit that follows, so the next plain character must not be one; the r after
// \xbc ends it.
INSTANTIATE_TEST_SUITE_P(
    Characters, RoundTrip,
    ::testing::Values(
        TextCase{"empty", "", L""}, TextCase{"one_byte", "plugin.dll", L"plugin.dll"},
        TextCase{"two_bytes", "j\xc3\xbcrgen", L"j\xfcrgen"},
        TextCase{"three_bytes", "\xe7\x94\xb0\xe4\xb8\xad", L"\x7530\x4e2d"},
        TextCase{"four_bytes_a_surrogate_pair", "key\xf0\x9f\x94\x91", L"key\xd83d\xdd11"},
        TextCase{
            "each_length_at_its_ends",
            "\x7f \xc2\x80 \xdf\xbf \xe0\xa0\x80 \xef\xbf\xbf \xf0\x90\x80\x80 \xf4\x8f\xbf\xbf",
            L"\x7f \x80 \x7ff \x800 \xffff \xd800\xdc00 \xdbff\xdfff"},
        TextCase{"the_replacement_character_itself", "\xef\xbf\xbd", L"\xfffd"}),
    [](const auto &row) { return std::string(row.param.name); });

struct BadUtf8 {
    const char *name;
    std::string bytes;
};

void PrintTo(const BadUtf8 &row, std::ostream *out) {
    *out << row.name;
}

class NotUtf8 : public ::testing::TestWithParam<BadUtf8> {};

TEST_P(NotUtf8, FailsAndLeavesNothing) {
    std::wstring wide = L"left over";
    // False alone is not enough: the old text must be gone as well, so that a caller cannot go on
    // with a stale or half-converted path.
    EXPECT_FALSE(toWide(GetParam().bytes.data(), GetParam().bytes.size(), &wide));
    EXPECT_EQ(wide, L"");
}

// Decoded loosely, c0 af and e0 80 af would both give 0x2f, a slash in a longer form than allowed;
// ed a0 80 would give the surrogate U+D800, and f4 90 80 80 would give U+110000, one past the last
// character.
INSTANTIATE_TEST_SUITE_P(Bytes, NotUtf8,
                         ::testing::Values(BadUtf8{"byte_ff", "a\xff.dll"},
                                           BadUtf8{"lone_continuation", "a\x80.dll"},
                                           BadUtf8{"cut_short_at_the_end", "a\xe7\x94"},
                                           BadUtf8{"cut_short_by_ascii", "a\xc3z.dll"},
                                           BadUtf8{"overlong_slash", "..\xc0\xafz.dll"},
                                           BadUtf8{"overlong_three_bytes", "\xe0\x80\xaf"},
                                           BadUtf8{"an_encoded_surrogate", "a\xed\xa0\x80.dll"},
                                           BadUtf8{"past_u10ffff", "\xf4\x90\x80\x80"},
                                           BadUtf8{"five_bytes", "\xf8\x88\x80\x80\x80"}),
                         [](const auto &row) { return std::string(row.param.name); });

struct BadUtf16 {
    const char *name;
    std::wstring units;
};

void PrintTo(const BadUtf16 &row, std::ostream *out) {
    *out << row.name;
}

class NotUtf16 : public ::testing::TestWithParam<BadUtf16> {};

TEST_P(NotUtf16, FailsAndLeavesNothing) {
    const std::wstring &units = GetParam().units;
    std::string text = "left over";
    EXPECT_FALSE(toUtf8(units.data(), units.size(), &text));
    EXPECT_EQ(text, "");
}

// In the last row a valid pair follows the stray d800; it must not rescue the text, since a high
// surrogate counts only with a low one right after it.
INSTANTIATE_TEST_SUITE_P(Units, NotUtf16,
                         ::testing::Values(BadUtf16{"lone_high_at_the_end", L"a\xd800"},
                                           BadUtf16{"lone_low", L"\xdc00z"},
                                           BadUtf16{"pair_reversed", L"\xdc00\xd800"},
                                           BadUtf16{"high_before_a_pair", L"\xd800\xd83d\xdd11"}),
                         [](const auto &row) { return std::string(row.param.name); });

}  // namespace
