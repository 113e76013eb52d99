// SPDX-License-Identifier: Apache-2.0
// masking_test.cpp - the secret never reaches the output, as text or hex, human or JSON, in a
// run or in decode, unless --reveal-secret asks for it; then it is shown whole.
#include <gtest/gtest.h>

#include <algorithm>

#include "authhost_support.h"
#include "case_name.h"

namespace {

using qelvux::authhost::test::describe;
using qelvux::authhost::test::runAuthhost;
using qelvux::authhost::test::scratchPath;
using qelvux::authhost::test::toHex;

// Characters that nothing else in the output contains.
const char kSecret[] = "Qz7#kV9!wX2@mJ4%";

std::string spacedHex(const std::string &bytes) {
    std::string hex;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            hex += ' ';
        }
        hex += toHex(bytes.substr(i, 1));
    }
    return hex;
}

// The first leak of any window consecutive secret bytes, raw, as hex or as spaced hex; empty
// when there is none.
std::string findLeak(const std::string &output, const std::string &secret, size_t window) {
    for (size_t i = 0; i + window <= secret.size(); ++i) {
        std::string piece = secret.substr(i, window);
        for (const std::string &form : {piece, toHex(piece), spacedHex(piece)}) {
            if (output.find(form) != std::string::npos) {
                return form;
            }
        }
    }
    return std::string();
}

struct MaskCase {
    const char *name;
    std::vector<std::string> args;  // "{file}" holds the secret, "{token}" a token made of it
    bool secretOnStandardInput;
    std::string secret;
    bool showsToken;  // false when a refusal comes before the token
    size_t window;    // the shortest piece that must not leak
};

// Named after its row: the default printer would dump the bytes, padding included.
void PrintTo(const MaskCase &row, std::ostream *out) {
    *out << row.name;
}

const MaskCase kMaskCases[] = {
    {"Password", {"--user", "alice"}, true, kSecret, true, 4},
    {"AccessTokenFile", {"--access-token-file", "{file}"}, false, kSecret, true, 4},
    {"ApiKeyOnStandardInput", {"--api-key-file", "-"}, true, kSecret, true, 4},
    {"DemoPassword", {}, false, "not-a-real-password", true, 19},  // its pieces are words
    {"PasswordWithMutualAndOut",
     {"--user", "alice", "--mutual", "--out", "{out}"},
     true,
     kSecret,
     true,
     4},
    {"PasswordRefusedByTheTarget",
     {"--user", "alice", "--target", "nope"},
     true,
     kSecret,
     false,
     4},
    {"PasswordTooLong",
     {"--user", "alice"},
     true,
     std::string(kSecret) + std::string(1064, 'x'),
     false,
     4},
    {"DecodedToken", {"decode", "{token}"}, false, kSecret, true, 4},
    {"DecodedMalformedToken", {"decode", "{broken}"}, false, kSecret, true, 4},
};

struct Mode {
    bool json;
    bool reveal;
};

class Masking : public testing::TestWithParam<MaskCase> {};

TEST_P(Masking, TheSecretAppearsOnlyWhenRevealed) {
    const MaskCase &c = GetParam();
    std::string file = scratchPath("secret");
    std::string token = scratchPath("token.bin");
    std::string broken = scratchPath("broken.bin");
    std::string out = scratchPath("out.bin");
    qelvux::authhost::test::writeFile(file, c.secret);
    qelvux::authhost::test::writeFile(
        token, qelvux::authhost::test::tokenBytes(2, c.secret, std::string(1, '\0')));
    qelvux::authhost::test::writeFile(broken,
                                      qelvux::authhost::test::tokenBytes(0, c.secret, "bob") + "x");
    std::vector<std::string> base;
    for (const std::string &arg : c.args) {
        base.push_back(arg == "{file}"     ? file
                       : arg == "{token}"  ? token
                       : arg == "{broken}" ? broken
                       : arg == "{out}"    ? out
                                           : arg);
    }
    std::string input = c.secretOnStandardInput ? c.secret + "\n" : "";
    for (Mode mode : {Mode{false, false}, Mode{true, false}, Mode{false, true}, Mode{true, true}}) {
        std::vector<std::string> args = base;
        if (mode.json) {
            args.push_back("--json");
        }
        if (mode.reveal) {
            args.push_back("--reveal-secret");
        }
        qelvux::authhost::test::Result result = runAuthhost(args, input);
        ASSERT_NE(result.exitCode, -1) << describe(result);
        SCOPED_TRACE(std::string(mode.json ? "json" : "text") + (mode.reveal ? ", revealed" : ""));
        EXPECT_EQ(findLeak(result.err, c.secret, c.window), "") << describe(result);
        if (!mode.reveal || !c.showsToken) {
            EXPECT_EQ(findLeak(result.out, c.secret, c.window), "") << describe(result);
            // The text dump shows masked bytes as **; the JSON hex zeroes them and says where.
            const char *mark = mode.json ? "\"hexMasked\": {" : "**";
            EXPECT_EQ(result.out.find(mark) != std::string::npos, c.showsToken)
                << "masked, not left out\n"
                << describe(result);
        } else if (mode.json) {
            EXPECT_NE(result.out.find(toHex(c.secret)), std::string::npos) << describe(result);
        } else {
            EXPECT_NE(result.out.find(c.secret), std::string::npos) << describe(result);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Output, Masking, testing::ValuesIn(kMaskCases), qelvux::test::CaseName());

TEST(Masking, HidesExactlyTheSecretBytes) {
    const std::string secret = "Qz7#kV9!wX2@";
    qelvux::authhost::test::Result text = runAuthhost({"--user", "alice"}, secret + "\n");
    ASSERT_EQ(text.exitCode, 0) << describe(text);
    EXPECT_EQ(static_cast<size_t>(std::count(text.out.begin(), text.out.end(), '*')),
              3 * secret.size())
        << "** in the hex and * in the text column for each secret byte\n"
        << text.out;
    EXPECT_NE(text.out.find("|************alic|"), std::string::npos)
        << "the user ID and the header stay readable\n"
        << text.out;

    nlohmann::json json = qelvux::authhost::test::parseJson(
        runAuthhost({"--user", "alice", "--json"}, secret + "\n").out);
    std::string expected = toHex(qelvux::authhost::test::tokenHeader(1, 0, 12, 5)) +
                           std::string(2 * secret.size(), '0') + toHex("alice") + "000000";
    EXPECT_EQ(json.at("token").at("hex").get<std::string>(), expected) << "hex, secret zeroed";
    EXPECT_EQ(json.at("token").at("hexMasked"), nlohmann::json({{"offset", 16}, {"length", 12}}));
    EXPECT_TRUE(json.at("token").at("secretMasked").get<bool>());
    EXPECT_TRUE(json.at("token").at("secretHex").is_null());
}

}  // namespace
