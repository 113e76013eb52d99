// SPDX-License-Identifier: Apache-2.0
// byte_copy_test.cpp - the plug-in's short copy and clear: every length through each of their
// move sizes, exactly the bytes asked for, nothing written on either side.
#include <gtest/gtest.h>

#include <vector>

#include "byte_copy.h"

namespace {

constexpr size_t kGuard = 40;  // wider than the largest fixed move
constexpr unsigned char kGuardByte = 0xA5;

TEST(CopyBytes, EveryLengthCopiesExactlyItsBytesAndNothingAround) {
    // Lengths past 64 take the C library's copy; 200 covers that path with room to spare.
    for (size_t n = 0; n <= 200; ++n) {
        SCOPED_TRACE(testing::Message() << "length " << n);
        std::vector<unsigned char> source(n + 2 * kGuard);
        for (size_t i = 0; i < source.size(); ++i) {
            source[i] = static_cast<unsigned char>(i * 7 + 1);  // never the guard byte in a row
        }
        std::vector<unsigned char> target(n + 2 * kGuard, kGuardByte);
        qelvux::plugin::copyBytes(target.data() + kGuard, source.data() + kGuard, n);
        for (size_t i = 0; i < target.size(); ++i) {
            bool inside = i >= kGuard && i < kGuard + n;
            ASSERT_EQ(target[i], inside ? source[i] : kGuardByte) << "at offset " << i;
        }
    }
}

TEST(ZeroBytes, EveryLengthClearsExactlyItsBytesAndNothingAround) {
    for (size_t n = 0; n <= 200; ++n) {
        SCOPED_TRACE(testing::Message() << "length " << n);
        std::vector<unsigned char> target(n + 2 * kGuard, kGuardByte);
        qelvux::plugin::zeroBytes(target.data() + kGuard, n);
        for (size_t i = 0; i < target.size(); ++i) {
            bool inside = i >= kGuard && i < kGuard + n;
            ASSERT_EQ(target[i], inside ? 0 : kGuardByte) << "at offset " << i;
        }
    }
}

}  // namespace
