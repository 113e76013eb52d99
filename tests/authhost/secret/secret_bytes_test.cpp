// SPDX-License-Identifier: Apache-2.0
// secret_bytes_test.cpp - SecretBytes and the wipe, in process: exact sizes and contents after
// growth, truncation and clearing, and zeroes where a secret was.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "secret/secret_bytes.h"

namespace {

using qelvux::authhost::SecretBytes;

std::string contents(const SecretBytes &bytes) {
    return std::string(bytes.chars(), bytes.size());
}

TEST(Wipe, ZeroesExactlyTheBytesAsked) {
    unsigned char buffer[8];
    memset(buffer, 0xa5, sizeof buffer);
    qelvux::authhost::wipeMemory(buffer + 1, 6);
    const unsigned char expected[8] = {0xa5, 0, 0, 0, 0, 0, 0, 0xa5};
    EXPECT_EQ(memcmp(buffer, expected, sizeof buffer), 0);
    qelvux::authhost::wipeMemory(buffer, 0);  // nothing to do, and nothing touched
    EXPECT_EQ(buffer[0], 0xa5);
}

TEST(SecretBytes, GrowsByteByByteAndInChunksKeepingEveryByte) {
    SecretBytes bytes;
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        char c = static_cast<char>('a' + i % 26);
        bytes.append(&c, 1);
        expected += c;
    }
    std::string chunk(5000, 'z');
    bytes.append(chunk.data(), chunk.size());
    bytes.append(nullptr, 0);
    expected += chunk;
    EXPECT_EQ(contents(bytes), expected);
    EXPECT_EQ(bytes[299], static_cast<unsigned char>('a' + 299 % 26));
}

// A truncation that wiped the wrong bytes would leave the line end in place past the new size,
// and would write before the block (a heap underflow the allocator may only notice at free).
TEST(SecretBytes, TruncateKeepsTheHeadAndZeroesTheTail) {
    for (size_t keep : {size_t{0}, size_t{1}, size_t{7}, size_t{8}}) {
        SecretBytes bytes("12345678\n", 9);
        bytes.truncate(keep);
        ASSERT_EQ(bytes.size(), keep);
        EXPECT_EQ(contents(bytes), std::string("12345678").substr(0, keep));
        if (keep > 0) {
            // Still inside the block: the truncation keeps its storage.
            for (size_t i = keep; i < 9; ++i) {
                EXPECT_EQ(bytes.data()[i], 0) << "byte " << i << " after truncate(" << keep << ")";
            }
        }
        bytes.truncate(20);  // longer than it is: nothing changes
        EXPECT_EQ(bytes.size(), keep);
    }
}

TEST(SecretBytes, ClearAndMoveLeaveNothingBehind) {
    SecretBytes bytes("secret", 6);
    bytes.clear();
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(bytes.size(), 0u);
    bytes.append("again", 5);
    SecretBytes moved(std::move(bytes));
    EXPECT_EQ(contents(moved), "again");
    EXPECT_TRUE(
        bytes.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    SecretBytes assigned;
    assigned.append("old", 3);
    assigned = std::move(moved);
    EXPECT_EQ(contents(assigned), "again");
    EXPECT_TRUE(moved.empty());  // NOLINT(bugprone-use-after-move)
}

}  // namespace
