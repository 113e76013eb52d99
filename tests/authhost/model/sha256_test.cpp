// SPDX-License-Identifier: Apache-2.0
// sha256_test.cpp - known answers: the standard's examples and the lengths around the padding's
// block boundary, whole and fed in pieces.
#include <gtest/gtest.h>

#include <string>

#include "model/sha256.h"

namespace {

// Checks Sha256 against known digests, with the input split in different ways. The helper makes a
// fresh hasher on each call, feeds it the data in steps of piece bytes, the last cut to what is
// left, and returns the hex digest. Empty data skips the loop, so hexDigest is then asked without
// a single update.
std::string digest(const std::string &data, size_t piece) {
    qelvux::authhost::Sha256 sha;
    for (size_t at = 0; at < data.size(); at += piece) {
        size_t size = data.size() - at < piece ? data.size() - at : piece;
        sha.update(reinterpret_cast<const unsigned char *>(data.data()) + at, size);
    }
    return sha.hexDigest();
}

// SHA-256 padding adds at least one byte and an 8-byte length, so 55 bytes fill a 64-byte block
// exactly (55 + 1 + 8), while 56 spill into a second one.
TEST(Sha256, KnownAnswers) {
    struct Row {
        std::string data;
        const char *expected;
    } const rows[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Row &row : rows) {
        // Pieces of 63 and 65 end off the block edges; 1 << 20 is 1048576, more than the longest
        // row, so there the data goes in whole.
        for (size_t piece : {size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{1} << 20}) {
            EXPECT_EQ(digest(row.data, piece), row.expected)
                << row.data.size() << " bytes in pieces of " << piece;
        }
    }
}

}  // namespace
