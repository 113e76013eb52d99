// SPDX-License-Identifier: Apache-2.0
// hidden_characters_test.cpp - every character that prints as nothing or turns the line around
// counts as hidden, to the first and last of each run, and its neighbours do not; and the code
// point of each length of UTF-8 sequence.
#include <gtest/gtest.h>

#include <stdint.h>

#include "output/hidden_characters.h"

namespace {

using qelvux::authhost::isHiddenCharacter;
using qelvux::authhost::utf8CodePoint;

TEST(HiddenCharacters, EachRunCountsToItsEndsAndNoFurther) {
    struct Run {
        uint32_t first;
        uint32_t last;
        const char *what;
    } const runs[] = {
        {0x0080, 0x009f, "C1 controls"},
        {0x00ad, 0x00ad, "soft hyphen"},
        {0x061c, 0x061c, "Arabic letter mark"},
        {0x180e, 0x180e, "Mongolian vowel separator"},
        {0x200b, 0x200f, "zero-width space to right-to-left mark"},
        {0x2028, 0x202e, "line and paragraph separators, embeddings and overrides"},
        {0x2060, 0x2064, "word joiner and invisible operators"},
        {0x2066, 0x2069, "isolates"},
        {0xfeff, 0xfeff, "zero-width no-break space"},
    };
    for (const Run &run : runs) {
        for (uint32_t point = run.first; point <= run.last; ++point) {
            EXPECT_TRUE(isHiddenCharacter(point)) << run.what << ": U+" << std::hex << point;
        }
        EXPECT_FALSE(isHiddenCharacter(run.first - 1)) << "before " << run.what;
        EXPECT_FALSE(isHiddenCharacter(run.last + 1)) << "after " << run.what;
    }
    for (uint32_t printable : {0x41u, 0xe9u, 0x3042u, 0x1f600u}) {
        EXPECT_FALSE(isHiddenCharacter(printable)) << std::hex << printable;
    }
}

TEST(HiddenCharacters, ASequenceOfEachLengthGivesItsCodePoint) {
    struct Case {
        unsigned char bytes[4];
        size_t length;
        uint32_t point;
    } const cases[] = {
        {{0x41}, 1, 0x41},
        {{0xc2, 0xad}, 2, 0x00ad},
        {{0xdf, 0xbf}, 2, 0x07ff},
        {{0xe2, 0x80, 0xa8}, 3, 0x2028},
        {{0xef, 0xbb, 0xbf}, 3, 0xfeff},
        {{0xf1, 0x80, 0x80, 0x80}, 4, 0x40000},
        {{0xf4, 0x8f, 0xbf, 0xbf}, 4, 0x10ffff},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(utf8CodePoint(c.bytes, c.length), c.point) << std::hex << c.point;
    }
}

}  // namespace
