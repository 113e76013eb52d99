// SPDX-License-Identifier: Apache-2.0
// secret_input_test.cpp - how a secret arrives, or fails to: --password-file, an empty secret
// refused unless allowed, standard input that nothing read, the report claiming only what was
// read, and --quiet.
#include <gtest/gtest.h>

#include "authhost_support.h"
#include "case_name.h"

namespace {

using qelvux::authhost::test::describe;
using qelvux::authhost::test::parseJson;
using qelvux::authhost::test::readFile;
using qelvux::authhost::test::runAuthhost;
using qelvux::authhost::test::scratchPath;
using qelvux::authhost::test::tokenBytes;

TEST(PasswordFile, GivesThePasswordFromAFileOrStandardInput) {
    std::string file = scratchPath("password");
    std::string out = scratchPath("token.bin");
    qelvux::authhost::test::writeFile(file, "from-file\n");
    qelvux::authhost::test::Result result =
        runAuthhost({"--user", "alice", "--password-file", file, "--out", out});
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(readFile(out), tokenBytes(0, "from-file", "alice"));
    EXPECT_NE(result.out.find("password 9 bytes from " + file + "\n"), std::string::npos);

    result = runAuthhost({"--user", "alice", "--password-file", "-", "--out", out}, "piped\n");
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(readFile(out), tokenBytes(0, "piped", "alice"));
}

struct EmptyCase {
    const char *name;
    std::vector<std::string> args;  // "{file}" stands for an empty file
    const char *message;            // after "authhost: "
};

void PrintTo(const EmptyCase &row, std::ostream *out) {
    *out << row.name;
}

const EmptyCase kEmptyCases[] = {
    {"PipedPassword", {"--user", "alice"}, "the password from standard input is empty"},
    {"PasswordFile", {"--user", "alice", "--password-file", "{file}"}, "the password from {file}"},
    {"AccessTokenFile", {"--access-token-file", "{file}"}, "the access token from {file} is empty"},
    {"PipedApiKey", {"--api-key-file", "-"}, "the API key from standard input is empty"},
};

class EmptySecrets : public testing::TestWithParam<EmptyCase> {};

// An empty pipe, an empty file, an unset variable piped in: refused unless asked for.
TEST_P(EmptySecrets, AreAnErrorUnlessAllowed) {
    const EmptyCase &c = GetParam();
    std::string file = scratchPath("empty");
    qelvux::authhost::test::writeFile(file, "");
    std::vector<std::string> args;
    for (const std::string &arg : c.args) {
        args.push_back(arg == "{file}" ? file : arg);
    }
    for (const char *input : {"", "\n"}) {
        qelvux::authhost::test::Result result = runAuthhost(args, input);
        EXPECT_EQ(result.exitCode, 4) << describe(result);
        std::string message = c.message;
        size_t at = message.find("{file}");
        if (at != std::string::npos) {
            message.replace(at, 6, file);
        }
        EXPECT_EQ(result.err.rfind("authhost: " + message, 0), 0u) << describe(result);
        EXPECT_NE(result.err.find("give --allow-empty-secret to send an empty one on purpose\n"),
                  std::string::npos);
        EXPECT_EQ(result.out.find("GenerateInitialCred"), std::string::npos) << "nothing ran";
    }
    args.push_back("--allow-empty-secret");
    qelvux::authhost::test::Result allowed = runAuthhost(args, "");
    EXPECT_EQ(allowed.exitCode, 0) << describe(allowed);
}

INSTANTIATE_TEST_SUITE_P(Input, EmptySecrets, testing::ValuesIn(kEmptyCases),
                         qelvux::test::CaseName());

// The file's name comes from whoever called authhost: control bytes in it are shown quoted.
TEST(EmptySecretFile, ItsNameIsQuotedWhenItHoldsControlBytes) {
    std::string plain = scratchPath("empty");
    std::string file = plain + "\x1b]0;title\x07";
    qelvux::authhost::test::writeFile(file, "");
    qelvux::authhost::test::Result result = runAuthhost({"--api-key-file", file}, "");
    EXPECT_EQ(result.exitCode, 4) << describe(result);
    std::string shown = plain + "\\x1b]0;title\\x07";
    EXPECT_EQ(result.err.rfind("authhost: the API key from \"" + shown + "\" is empty", 0), 0u)
        << describe(result);
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << describe(result);
}

// A password piped in while nothing reads standard input must not vanish without a word.
TEST(UnreadInput, IsNamedOnStandardError) {
    std::string token = scratchPath("token");
    qelvux::authhost::test::writeFile(token, "tok");
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{}, std::vector<std::string>{"--access-token-file", token},
          std::vector<std::string>{"-q"}}) {
        qelvux::authhost::test::Result result = runAuthhost(args, "my-real-password\n");
        EXPECT_EQ(result.exitCode, 0) << describe(result);
        EXPECT_NE(result.err.find("authhost: standard input was not read: "), std::string::npos)
            << describe(result);
        EXPECT_NE(result.err.find("give --user NAME to send a password from it"),
                  std::string::npos);
    }
    qelvux::authhost::test::Result quiet = runAuthhost({});
    EXPECT_EQ(quiet.err, "") << "an empty standard input is nothing to warn about";
}

TEST(ReadReport, ClaimsNoLengthForASecretThatWasNotRead) {
    std::string missing = scratchPath("nosuch.key");
    qelvux::authhost::test::Result result = runAuthhost({"--api-key-file", missing});
    EXPECT_EQ(result.exitCode, 4) << describe(result);
    EXPECT_NE(result.out.find("credential  API key from " + missing + ": not read\n"),
              std::string::npos)
        << describe(result);
    EXPECT_EQ(result.out.find(" 0 bytes from"), std::string::npos) << describe(result);
    nlohmann::json json = parseJson(runAuthhost({"--api-key-file", missing, "--json"}).out);
    EXPECT_TRUE(json.at("credential").at("secretLength").is_null());

    result = qelvux::test::process_runner::runOnTerminal(qelvux::authhost::test::authhostPath(),
                                                         {"--user", "alice"},
                                                         {{"Password for alice: ", "\x04"}});
    EXPECT_EQ(result.exitCode, 4) << describe(result);
    EXPECT_NE(result.out.find("password from the prompt: not read"), std::string::npos)
        << describe(result);
    EXPECT_EQ(result.out.find("0 bytes from the prompt"), std::string::npos) << describe(result);
}

TEST(Quiet, PrintsNothingAndTellsByTheExitStatus) {
    struct Run {
        std::vector<std::string> args;
        int exitCode;
    };
    for (const Run &run : {Run{{"-q"}, 0}, Run{{"--quiet", "--target", "x"}, 1},
                           Run{{"-q", "--plugin", scratchPath("missing.so")}, 3},
                           Run{{"-q", "decode", scratchPath("missing.bin")}, 4}}) {
        qelvux::authhost::test::Result result = runAuthhost(run.args);
        EXPECT_EQ(result.exitCode, run.exitCode) << describe(result);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
    }
}

}  // namespace
