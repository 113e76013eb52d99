// SPDX-License-Identifier: Apache-2.0
// limits_test.cpp - every length limit once: the longest value goes through whole, one byte more
// is refused with a message that names the limit.
#include <gtest/gtest.h>

#include "authhost_support.h"
#include "case_name.h"

namespace {

using qelvux::authhost::test::describe;
using qelvux::authhost::test::readFile;
using qelvux::authhost::test::runAuthhost;
using qelvux::authhost::test::scratchPath;

// Runs authhost twice for each row of a table, first with a value exactly as long as the limit,
// then with one a single byte longer. The row decides whether the value travels as an argument, in
// a file or on standard input. At the limit the exit code and, where a token is made, its exact
// bytes are compared, so a value cut short would show. Beyond it the run must fail with the row's
// code and message and leave no token file.
constexpr size_t kMebibyte = size_t{1024} * 1024;

struct LimitCase {
    const char *name;
    std::vector<std::string> args;  // "{value}" the value itself, "{file}" a file holding it
    bool onStandardInput;           // the value is piped in
    size_t limit;
    int kind;  // the token's credential kind at the limit; -1: none is made there
    // 0 where a token is made, else the code of whatever refuses next: 1 from the plug-in, 5 from
    // decode.
    int exitAtLimit;
    int exitBeyond;
    std::string message;    // beyond the limit, after "authhost: "
    const char *errorText;  // the plug-in's own text beyond the limit, or null
};

// googletest finds this by argument-dependent lookup, so it must stay in LimitCase's namespace;
// without it a failure would print the row as raw bytes.
void PrintTo(const LimitCase &row, std::ostream *out) {
    *out << row.name;
}

const LimitCase kLimitCases[] = {
    {"UserId",
     {"--user", "{value}"},
     false,
     1064,
     0,
     0,
     1,
     "GenerateInitialCredential refused: PLUGIN_ERR_USERID (-2): GenerateInitialCredential: "
     "userid too long; the user ID has 1065 bytes; at most 1064 are taken",
     "GenerateInitialCredential: userid too long"},
    {"Password",
     {"--user", "alice"},
     true,
     1064,
     0,
     0,
     1,
     "GenerateInitialCredential refused: PLUGIN_ERR_PASSWORD (-10): GenerateInitialCredential: "
     "password too long; the password has 1065 bytes; at most 1064 are taken",
     "GenerateInitialCredential: password too long"},
    {"PasswordFile",
     {"--user", "alice", "--password-file", "{file}"},
     false,
     1064,
     0,
     0,
     1,
     "the password has 1065 bytes; at most 1064 are taken",
     nullptr},
    {"AccessToken",
     {"--access-token-file", "{file}"},
     false,
     8192,
     2,
     0,
     1,
     "GenerateInitialCredAccessToken refused: PLUGIN_ERR_PASSWORD (-10): "
     "GenerateInitialCredAccessToken: access token too long; the access token has 8193 bytes; at "
     "most 8192 are taken",
     "GenerateInitialCredAccessToken: access token too long"},
    // The plug-in's text says "access token" for an API key too; authhost's sentence does not.
    {"ApiKey",
     {"--api-key-file", "-"},
     true,
     8192,
     1,
     0,
     1,
     "GenerateInitialCredApiKey refused: PLUGIN_ERR_PASSWORD (-10): GenerateInitialCredApiKey: "
     "access token too long; the API key has 8193 bytes; at most 8192 are taken",
     "GenerateInitialCredApiKey: access token too long"},
    // authhost's own cap on what it reads: at the cap the plug-in refuses, beyond it nothing runs.
    {"AnyInput",
     {"--access-token-file", "-"},
     true,
     kMebibyte,
     -1,
     1,
     4,
     "cannot read the access token: standard input: longer than 1 MiB (1048576 bytes)",
     nullptr},
    {"PasswordInput",
     {"--user", "alice"},
     true,
     kMebibyte,
     -1,
     1,
     4,
     "cannot read the password: standard input: longer than 1 MiB (1048576 bytes)",
     nullptr},
    {"DecodeInput",
     {"decode", "-"},
     true,
     kMebibyte,
     -1,
     5,
     4,
     "cannot read the token: standard input: longer than 1 MiB (1048576 bytes)",
     nullptr},
};

class Limits : public testing::TestWithParam<LimitCase> {};

TEST_P(Limits, TheLongestValuePassesWholeAndOneByteMoreIsRefusedByName) {
    const LimitCase &c = GetParam();
    for (size_t size : {c.limit, c.limit + 1}) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        // No newline ends the value, so the bytes sent are exactly the bytes counted.
        std::string value(size, 'v');
        std::string file = scratchPath("value");
        std::string out = scratchPath("token.bin");
        qelvux::authhost::test::writeFile(file, value);
        std::vector<std::string> args;
        for (const std::string &arg : c.args) {
            // Only an argument that is the whole placeholder is replaced; one with text around it
            // would go through as written.
            args.push_back(arg == "{value}" ? value : arg == "{file}" ? file : arg);
        }
        bool decode = args[0] == "decode";
        if (!decode) {
            args.insert(args.end(), {"--out", out});
        }
        // Only the UserId row gets "pw" from this: Password and PasswordInput also match, but
        // their piped value is chosen first.
        bool promptsForPassword = args[0] == "--user" && c.args.size() == 2;
        std::string input = c.onStandardInput ? value : promptsForPassword ? "pw" : "";
        qelvux::authhost::test::Result result = runAuthhost(args, input);
        if (size == c.limit) {
            EXPECT_EQ(result.exitCode, c.exitAtLimit) << describe(result);
            // At 1048576 bytes the read cap must not trigger yet, so a non-zero exit here has to
            // come from a later step.
            EXPECT_EQ(result.err.find("longer than"), std::string::npos) << describe(result);
            if (c.kind >= 0) {
                bool user = c.kind == 0;
                std::string userid = args[0] == "--user" ? args[1] : std::string(1, '\0');
                // For UserId the value is the user ID and the secret is "pw"; in the other rows
                // the value is the secret. Without --user the token carries one zero byte as its
                // user ID.
                EXPECT_EQ(readFile(out), qelvux::authhost::test::tokenBytes(
                                             static_cast<uint32_t>(c.kind),
                                             user && userid == value ? "pw" : value, userid));
            }
            continue;
        }
        EXPECT_EQ(result.exitCode, c.exitBeyond) << describe(result);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << describe(result);
        // The plug-in's own text is looked for on standard output, while authhost's sentence above
        // is on standard error.
        if (c.errorText != nullptr) {
            EXPECT_NE(result.out.find(std::string("error text: \"") + c.errorText + "\""),
                      std::string::npos);
        }
        // The pass at the limit may just have written a token, so this needs scratchPath to give a
        // path with no file left at it.
        EXPECT_FALSE(qelvux::authhost::test::fileExists(out)) << "no token beyond a limit";
    }
}

INSTANTIATE_TEST_SUITE_P(Input, Limits, testing::ValuesIn(kLimitCases), qelvux::test::CaseName());

}  // namespace
