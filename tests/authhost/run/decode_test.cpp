// SPDX-License-Identifier: Apache-2.0
// decode_test.cpp - authhost decode: well-formed tokens of every kind, and each rule of the
// format broken in turn, with the message naming it, exit status 5 and never a crash.
#include <gtest/gtest.h>

#include <algorithm>

#include "authhost_support.h"
#include "case_name.h"

namespace {

using qelvux::authhost::test::describe;
using qelvux::authhost::test::parseJson;
using qelvux::authhost::test::runAuthhost;
using qelvux::authhost::test::scratchPath;
using qelvux::authhost::test::tokenBytes;
using qelvux::authhost::test::tokenHeader;

// The length constructor is needed here: built from the literal "\0", the string would stop at the
// terminator and be empty, not one zero byte long.
const std::string kZero(1, '\0');

// One well-formed token and two pieces of the text report it must give. The pieces are searched
// for as substrings, so a row doesn't depend on the rest of the report.
struct GoodCase {
    const char *name;
    std::string token;
    const char *kindLine;
    // The offset in this line is the 16 header bytes plus the secret's length: 19 for a three-byte
    // secret, 16 for an empty one and 8208 for one of 8192 bytes.
    const char *useridLine;
};

// Named after its row: the default printer would dump the bytes, padding included.
void PrintTo(const GoodCase &row, std::ostream *out) {
    *out << row.name;
}

// Binary parts are passed as strings with an explicit length so that zero bytes survive, and the
// expected lines show such a byte escaped as \x00.
const GoodCase kGoodCases[] = {
    {"UserAndPassword", tokenBytes(0, "xyz", "ab"), "kind      0, user ID and password",
     "user ID   2 bytes at offset 19: \"ab\""},
    {"ApiKey", tokenBytes(1, "key", kZero), "kind      1, API key",
     "user ID   1 byte at offset 19: \"\\x00\""},
    {"AccessToken", tokenBytes(2, "tok", kZero), "kind      2, access token",
     "user ID   1 byte at offset 19: \"\\x00\""},
    {"EmptyAccessToken", tokenBytes(2, "", kZero), "kind      2, access token",
     "user ID   1 byte at offset 16: \"\\x00\""},
    {"LongestApiKey", tokenBytes(1, std::string(8192, 'k'), kZero), "kind      1, API key",
     "user ID   1 byte at offset 8208: \"\\x00\""},
    {"ZeroBytesInsideTheParts", tokenBytes(0, std::string("a\0b", 3), std::string("u\0v", 3)),
     "kind      0, user ID and password", "user ID   3 bytes at offset 19: \"u\\x00v\""},
};

class DecodeGood : public testing::TestWithParam<GoodCase> {};

TEST_P(DecodeGood, PrintsTheStructureAndExitsZero) {
    const GoodCase &c = GetParam();
    std::string file = scratchPath("token.bin");
    qelvux::authhost::test::writeFile(file, c.token);
    qelvux::authhost::test::Result result = runAuthhost({"decode", file});
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    // Size and version are matched as one string across the line break, which also pins the
    // version to the line right after the verdict.
    EXPECT_NE(result.out.find("token       " + std::to_string(c.token.size()) +
                              " bytes, well-formed\n  version   1\n"),
              std::string::npos)
        << describe(result);
    EXPECT_NE(result.out.find(c.kindLine), std::string::npos) << describe(result);
    EXPECT_NE(result.out.find(c.useridLine), std::string::npos) << describe(result);
    EXPECT_EQ(result.err, "");

    // The same bytes go in again through standard input, where "-" takes the place of the path and
    // the report names the source in words.
    qelvux::authhost::test::Result piped = runAuthhost({"decode", "-"}, c.token);
    EXPECT_EQ(piped.exitCode, 0) << describe(piped);
    EXPECT_NE(piped.out.find("file        standard input\n"), std::string::npos);

    nlohmann::json json = parseJson(runAuthhost({"decode", file, "--json"}).out);
    EXPECT_EQ(json.at("command").get<std::string>(), "decode");
    EXPECT_EQ(json.at("result").get<std::string>(), "well-formed");
    EXPECT_TRUE(json.at("token").at("wellFormed").get<bool>());
    EXPECT_EQ(json.at("token").at("version").get<long long>(), 1);
    EXPECT_EQ(json.at("token").at("length").get<long long>(),
              static_cast<long long>(c.token.size()));
}

INSTANTIATE_TEST_SUITE_P(Decode, DecodeGood, testing::ValuesIn(kGoodCases),
                         qelvux::test::CaseName());

// A token that breaks the format, with a fragment of the expected message. The same fragment must
// appear on standard error and in the JSON problem field, so it must suit both.
struct BadCase {
    const char *name;
    std::string token;
    const char *problem;
};

// Has to stay in the same namespace as its type, since googletest finds it by argument-dependent
// lookup.
void PrintTo(const BadCase &row, std::ostream *out) {
    *out << row.name;
}

// Takes the string by value, so the shared good token stays unchanged. The offset must be below
// the size, because operator[] does no bounds check.
std::string withByte(std::string bytes, size_t offset, char value) {
    bytes[offset] = value;
    return bytes;
}

// The rows below rely on this layout: four big-endian 32-bit header fields (version, kind, secret
// length, user ID length) at 0 to 15, the secret at 16 to 18, the user ID at 19 and 20, and three
// zero bytes at 21 to 23.
const std::string kGood = tokenBytes(0, "xyz", "ab");  // 24 bytes

// Numbers show how fields are read. A 1 in byte 0 gives version 0x01000001, or 16777217, and the
// text starting "hell" gives 0x68656c6c, or 1751477356. The all-ones lengths need a sum wider than
// 32 bits: 19 + 4294967295 + 2 would wrap to 20 there. One row breaks two rules at once, with 20
// bytes and version 9, to fix which is reported.
const BadCase kBadCases[] = {
    {"EmptyFile", "", "too short: 0 bytes, but a token has at least 19"},
    {"HeaderOnly", kGood.substr(0, 16), "too short: 16 bytes"},
    {"OneByteShortOfTheMinimum", kGood.substr(0, 18), "too short: 18 bytes"},
    {"TruncatedByOneByte", kGood.substr(0, 23),
     "the header's lengths (secret 3, user ID 2) make a token of 19 + 3 + 2 = 24 bytes, but it "
     "has 23"},
    {"TruncatedInTheSecret", kGood.substr(0, 19),
     "make a token of 19 + 3 + 2 = 24 bytes, but it has 19"},
    {"OneByteTooMany", kGood + std::string(1, '\0'), "= 24 bytes, but it has 25"},
    {"VersionTwo", withByte(kGood, 3, 2),
     "the header's format version is 2; the only version is 1"},
    {"VersionZero", withByte(kGood, 3, 0), "the header's format version is 0"},
    {"VersionInTheHighByte", withByte(kGood, 0, 1), "the header's format version is 16777217"},
    {"UnknownKind", withByte(kGood, 7, 3), "unknown credential kind 3 in the header"},
    {"KindAllOnes", tokenHeader(1, 0xffffffffu, 3, 2) + kGood.substr(16),
     "unknown credential kind 4294967295"},
    {"SecretLengthAllOnes", tokenHeader(1, 0, 0xffffffffu, 2) + kGood.substr(16),
     "make a token of 19 + 4294967295 + 2 = 4294967316 bytes, but it has 24"},
    {"BothLengthsAllOnes", tokenHeader(1, 1, 0xffffffffu, 0xffffffffu) + kGood.substr(16),
     "= 8589934609 bytes, but it has 24"},
    {"FirstClosingByteSet", withByte(kGood, 21, 1),
     "the three closing bytes must be zero, but the byte at offset 21 is 0x01"},
    {"LastClosingByteSet", withByte(kGood, 23, '\xff'), "the byte at offset 23 is 0xff"},
    {"VersionIsCheckedBeforeTheLengths", withByte(kGood.substr(0, 20), 3, 9),
     "the header's format version is 9"},
    {"NotATokenAtAll", "hello, this is some text, not a token\n",
     "the header's format version is 1751477356"},
};

class DecodeBad : public testing::TestWithParam<BadCase> {};

TEST_P(DecodeBad, NamesTheBrokenRuleAndExitsFive) {
    const BadCase &c = GetParam();
    std::string file = scratchPath("token.bin");
    qelvux::authhost::test::writeFile(file, c.token);
    qelvux::authhost::test::Result result = runAuthhost({"decode", file});
    ASSERT_EQ(result.exitCode, 5) << describe(result);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(result.err.rfind("authhost: malformed token: ", 0), 0u) << describe(result);
    EXPECT_NE(result.err.find(c.problem), std::string::npos) << describe(result);
    // The report still goes to standard output for a malformed token, beside the error message.
    EXPECT_NE(result.out.find(std::to_string(c.token.size()) + " bytes, MALFORMED: "),
              std::string::npos)
        << describe(result);

    nlohmann::json json = parseJson(runAuthhost({"decode", file, "--json"}).out);
    EXPECT_EQ(json.at("result").get<std::string>(), "malformed-token");
    EXPECT_EQ(json.at("exitCode").get<long long>(), 5);
    const nlohmann::json &token = json.at("token");
    EXPECT_FALSE(token.at("wellFormed").get<bool>());
    EXPECT_NE(token.at("problem").get<std::string>().find(c.problem), std::string::npos);
    // The version depends on a whole header, not on the minimum size: the 18-byte row is too short
    // for a token yet still reports one.
    EXPECT_EQ(token.at("version").is_null(), c.token.size() < 16) << "the header when there is one";
    // Lengths that cannot be trusted cannot mark the secret: all after the header is hidden.
    // The hex stays hex, the hidden bytes zeroed, and hexMasked says which they are.
    const std::string &hex = token.at("hex").get<std::string>();
    // The sizes are unsigned, so an empty token would wrap without this test. For 24 bytes, 8 are
    // hidden and 16 shown.
    size_t hidden = c.token.size() > 16 ? c.token.size() - 16 : 0;
    size_t shown = c.token.size() - hidden;
    // Each byte is two hex digits, so 16 shown bytes are the first 32 characters, and the 8 hidden
    // ones must follow as 16 zeros.
    EXPECT_EQ(hex.substr(0, 2 * shown), qelvux::authhost::test::toHex(c.token.substr(0, shown)));
    EXPECT_EQ(hex.substr(2 * shown), std::string(2 * hidden, '0')) << hex;
    if (hidden > 0) {
        // The offset is a constant because bytes are hidden only when the full 16-byte header is
        // shown.
        EXPECT_EQ(token.at("hexMasked"), nlohmann::json({{"offset", 16}, {"length", hidden}}));
    } else {
        EXPECT_TRUE(token.at("hexMasked").is_null());
    }
}

INSTANTIATE_TEST_SUITE_P(Decode, DecodeBad, testing::ValuesIn(kBadCases), qelvux::test::CaseName());

// A file that can't be opened exits with 4, not the 5 of a malformed token, and the JSON token is
// null because there are no bytes to describe.
TEST(Decode, AMissingFileIsAnInputError) {
    std::string file = scratchPath("absent.bin");
    qelvux::authhost::test::Result result = runAuthhost({"decode", file});
    EXPECT_EQ(result.exitCode, 4) << describe(result);
    EXPECT_EQ(result.err,
              "authhost: cannot read the token: " + file + ": No such file or directory\n");
    EXPECT_TRUE(parseJson(runAuthhost({"decode", file, "--json"}).out).at("token").is_null());
}

TEST(Decode, SurvivesEveryTruncationOfAGoodToken) {
    // Stops at 23, since 24 bytes would be the whole valid token. Sizes 0 to 18 fall below the
    // minimum, and 19 to 23 disagree with the header's lengths.
    for (size_t size = 0; size < kGood.size(); ++size) {
        qelvux::authhost::test::Result result = runAuthhost({"decode", "-"}, kGood.substr(0, size));
        EXPECT_EQ(result.exitCode, 5) << "size " << size << "\n" << describe(result);
    }
}

}  // namespace
