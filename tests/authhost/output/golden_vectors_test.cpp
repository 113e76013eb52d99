// SPDX-License-Identifier: Apache-2.0
// golden_vectors_test.cpp - the token golden vectors through authhost: decode reads every one as
// well-formed with the right header, and each credential authhost can pass on gives that token.
#include <gtest/gtest.h>

#include "authhost_support.h"
#include "hex.h"
#include "token_vectors.h"

namespace {

using qelvux::authhost::test::describe;
using qelvux::authhost::test::parseJson;
using qelvux::authhost::test::runAuthhost;

using qelvux::test::fromHex;
using qelvux::test::TokenVector;
using qelvux::test::tokenVectorFile;

// The bytes authhost would pass for a value, or false when it cannot pass exactly these: a
// null pointer, a zero byte in a command-line argument, a final line end it would drop.
bool passable(const qelvux::test::HostValue &value, bool onCommandLine, std::string *bytes) {
    if (value.null) {
        return false;
    }
    *bytes = value.bytes;
    if (onCommandLine && bytes->find('\0') != std::string::npos) {
        return false;
    }
    return bytes->empty() || bytes->back() != '\n';
}

TEST(GoldenVectors, DecodeReadsEveryTokenWithItsHeader) {
    const qelvux::test::TokenVectorFile &file = tokenVectorFile();
    ASSERT_TRUE(file.errors.empty()) << testing::PrintToString(file.errors);
    ASSERT_GE(file.vectors.size(), 10u) << "the vectors file was found and read";
    for (const TokenVector &v : file.vectors) {
        std::string token = fromHex(v.tokenHex);
        qelvux::authhost::test::Result result = runAuthhost({"decode", "-", "--json"}, token);
        ASSERT_EQ(result.exitCode, 0) << testing::PrintToString(v) << "\n" << describe(result);
        nlohmann::json json = parseJson(result.out).at("token");
        EXPECT_EQ(json.at("kindName").get<std::string>(),
                  v.kind == "user-password" ? "userid-password" : v.kind)
            << testing::PrintToString(v);
        EXPECT_EQ(json.at("length").get<long long>(), static_cast<long long>(token.size()))
            << testing::PrintToString(v);
        EXPECT_EQ(19 + json.at("secretLength").get<long long>() +
                      json.at("useridLength").get<long long>(),
                  static_cast<long long>(token.size()))
            << testing::PrintToString(v);
    }
}

TEST(GoldenVectors, EachCredentialAuthhostCanPassGivesItsToken) {
    size_t run = 0;
    for (const TokenVector &v : tokenVectorFile().vectors) {
        std::string userid, secret;
        bool userPassword = v.kind == "user-password";
        if (!passable(v.secret, false, &secret) ||
            (userPassword && !passable(v.userid, true, &userid))) {
            continue;
        }
        std::string out = qelvux::authhost::test::scratchPath("token" + std::to_string(run++));
        std::vector<std::string> args;
        if (userPassword) {
            args = {"--user", userid};
        } else {
            args = {v.kind == "api-key" ? "--api-key-file" : "--access-token-file", "-"};
        }
        // Some vectors have an empty secret on purpose.
        args.insert(args.end(), {"--out", out, "--allow-empty-secret"});
        qelvux::authhost::test::Result result = runAuthhost(args, secret);
        ASSERT_EQ(result.exitCode, 0) << testing::PrintToString(v) << "\n" << describe(result);
        EXPECT_EQ(qelvux::authhost::test::toHex(qelvux::authhost::test::readFile(out)), v.tokenHex)
            << testing::PrintToString(v);
    }
    EXPECT_GE(run, 10u) << "most vectors can be made through authhost";
}

}  // namespace
