// SPDX-License-Identifier: Apache-2.0
// run_test.cpp - successful connections: each credential source gives the documented token in
// the --out file, the steps come in the host's order, --target, --mutual, --plugin and the demo.
#include <gtest/gtest.h>

#include <sstream>

#include "authhost_support.h"
#include "case_name.h"

namespace {

using qelvux::authhost::test::describe;
using qelvux::authhost::test::parseJson;
using qelvux::authhost::test::readFile;
using qelvux::authhost::test::runAuthhost;
using qelvux::authhost::test::scratchPath;
using qelvux::authhost::test::tokenBytes;

const std::string kZero(1, '\0');

struct CredentialCase {
    const char *name;
    std::vector<std::string> args;  // "{file}" stands for the credential file
    std::string fileContent;
    std::string input;
    const char *operation;
    uint32_t kind;
    std::string secret;  // as it reaches the token
    std::string userid;
};

// Named after its row: the default printer would dump the bytes, padding included.
void PrintTo(const CredentialCase &row, std::ostream *out) {
    *out << row.name;
}

const CredentialCase kCredentialCases[] = {
    {"PasswordWithLineEnd",
     {"--user", "ab"},
     "",
     "xyz\n",
     "GenerateInitialCredential",
     0,
     "xyz",
     "ab"},
    {"PasswordWithoutLineEnd",
     {"--user", "ab"},
     "",
     "xyz",
     "GenerateInitialCredential",
     0,
     "xyz",
     "ab"},
    {"PasswordWithCrLf",
     {"--user", "ab"},
     "",
     "xyz\r\n",
     "GenerateInitialCredential",
     0,
     "xyz",
     "ab"},
    {"OnlyOneLineEndIsDropped",
     {"--user", "ab"},
     "",
     "x\ny\n\n",
     "GenerateInitialCredential",
     0,
     "x\ny\n",
     "ab"},
    {"EmptyPasswordBecomesOneZeroByte",
     {"--user", "ab", "--allow-empty-secret"},
     "",
     "\n",
     "GenerateInitialCredential",
     0,
     kZero,
     "ab"},
    {"EmptyUserBecomesOneZeroByte",
     {"--user", ""},
     "",
     "pw\n",
     "GenerateInitialCredential",
     0,
     "pw",
     kZero},
    {"LongestUserAndPassword",
     {"--user", std::string(1064, 'u')},
     "",
     std::string(1064, 'p'),
     "GenerateInitialCredential",
     0,
     std::string(1064, 'p'),
     std::string(1064, 'u')},
    {"InlineUserValue", {"--user=ab"}, "", "xyz", "GenerateInitialCredential", 0, "xyz", "ab"},
    {"AccessTokenFile",
     {"--access-token-file", "{file}"},
     "tok-123\n",
     "",
     "GenerateInitialCredAccessToken",
     2,
     "tok-123",
     kZero},
    {"AccessTokenOnStandardInput",
     {"--access-token-file", "-"},
     "",
     "tok-456\n",
     "GenerateInitialCredAccessToken",
     2,
     "tok-456",
     kZero},
    {"EmptyAccessToken",
     {"--access-token-file", "{file}", "--allow-empty-secret"},
     "",
     "",
     "GenerateInitialCredAccessToken",
     2,
     "",
     kZero},
    {"ApiKeyFile",
     {"--api-key-file", "{file}"},
     "key-789",
     "",
     "GenerateInitialCredApiKey",
     1,
     "key-789",
     kZero},
    {"ApiKeyOnStandardInput",
     {"--api-key-file", "-"},
     "",
     "key-0\r\n",
     "GenerateInitialCredApiKey",
     1,
     "key-0",
     kZero},
    {"BinaryAccessToken",
     {"--access-token-file", "{file}"},
     std::string("a\0b\xff", 4),
     "",
     "GenerateInitialCredAccessToken",
     2,
     std::string("a\0b\xff", 4),
     kZero},
};

class Credentials : public testing::TestWithParam<CredentialCase> {};

TEST_P(Credentials, GiveTheDocumentedTokenInTheOutFile) {
    const CredentialCase &c = GetParam();
    std::string file = scratchPath("credential");
    std::string out = scratchPath("token.bin");
    qelvux::authhost::test::writeFile(file, c.fileContent);
    std::vector<std::string> args;
    for (const std::string &arg : c.args) {
        args.push_back(arg == "{file}" ? file : arg);
    }
    args.insert(args.end(), {"--out", out});
    qelvux::authhost::test::Result result = runAuthhost(args, c.input);
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(readFile(out), tokenBytes(c.kind, c.secret, c.userid));
    EXPECT_NE(result.out.find(std::string(" 2 ") + c.operation), std::string::npos)
        << describe(result);
    EXPECT_NE(result.out.find("out         " + out + ": the raw token, " +
                              std::to_string(19 + c.secret.size() + c.userid.size()) + " bytes"),
              std::string::npos)
        << describe(result);
    EXPECT_NE(result.out.find("\nresult      the context is established"), std::string::npos);
    EXPECT_EQ(result.err, "");

    args.push_back("--json");
    nlohmann::json json = parseJson(runAuthhost(args, c.input).out);
    const nlohmann::json &token = json.at("token");
    EXPECT_EQ(token.at("kind").get<long long>(), c.kind);
    EXPECT_EQ(token.at("secretLength").get<long long>(), static_cast<long long>(c.secret.size()));
    EXPECT_EQ(token.at("useridLength").get<long long>(), static_cast<long long>(c.userid.size()));
    EXPECT_EQ(token.at("useridHex").get<std::string>(), qelvux::authhost::test::toHex(c.userid));
    EXPECT_EQ(json.at("credential").at("secretLength").get<long long>(),
              static_cast<long long>(c.kind == 0 && c.secret == kZero ? 0 : c.secret.size()))
        << "the secret as authhost read it, before the plug-in's stand-in for empty";
    EXPECT_TRUE(json.at("out").at("written").get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Run, Credentials, testing::ValuesIn(kCredentialCases),
                         qelvux::test::CaseName());

struct ExchangeCase {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::string> steps;  // "operation status"
};

void PrintTo(const ExchangeCase &row, std::ostream *out) {
    *out << row.name;
}

const ExchangeCase kExchangeCases[] = {
    {"OneCall",
     {},
     {"kvrsecClientAuthPluginInit PLUGIN_OK", "GenerateInitialCredential PLUGIN_OK",
      "gss_init_sec_context GSS_S_COMPLETE", "gss_release_buffer GSS_S_COMPLETE",
      "gss_delete_sec_context GSS_S_COMPLETE", "gss_release_cred GSS_S_COMPLETE",
      "TerminatePlugin PLUGIN_OK"}},
    {"Mutual",
     {"--mutual"},
     {"kvrsecClientAuthPluginInit PLUGIN_OK", "GenerateInitialCredential PLUGIN_OK",
      "gss_init_sec_context GSS_S_CONTINUE_NEEDED", "gss_init_sec_context GSS_S_COMPLETE",
      "gss_release_buffer GSS_S_COMPLETE", "gss_delete_sec_context GSS_S_COMPLETE",
      "gss_release_cred GSS_S_COMPLETE", "TerminatePlugin PLUGIN_OK"}},
    {"Target",
     {"--target", "QELVUXauth"},
     {"kvrsecClientAuthPluginInit PLUGIN_OK", "GenerateInitialCredential PLUGIN_OK",
      "ProcessServerPrincipalName PLUGIN_OK", "gss_init_sec_context GSS_S_COMPLETE",
      "gss_release_buffer GSS_S_COMPLETE", "gss_delete_sec_context GSS_S_COMPLETE",
      "gss_release_name GSS_S_COMPLETE", "gss_release_cred GSS_S_COMPLETE",
      "TerminatePlugin PLUGIN_OK"}},
    {"MutualWithTarget",
     {"--mutual", "--target=QELVUXauth"},
     {"kvrsecClientAuthPluginInit PLUGIN_OK", "GenerateInitialCredential PLUGIN_OK",
      "ProcessServerPrincipalName PLUGIN_OK", "gss_init_sec_context GSS_S_CONTINUE_NEEDED",
      "gss_init_sec_context GSS_S_COMPLETE", "gss_release_buffer GSS_S_COMPLETE",
      "gss_delete_sec_context GSS_S_COMPLETE", "gss_release_name GSS_S_COMPLETE",
      "gss_release_cred GSS_S_COMPLETE", "TerminatePlugin PLUGIN_OK"}},
};

std::vector<std::string> stepSummary(const nlohmann::json &json) {
    std::vector<std::string> steps;
    for (const nlohmann::json &step : json.at("steps")) {
        const nlohmann::json &status =
            step.contains("codeName") ? step.at("codeName") : step.at("majorName");
        steps.push_back(step.at("operation").get<std::string>() + " " + status.get<std::string>());
    }
    return steps;
}

class Exchanges : public testing::TestWithParam<ExchangeCase> {};

TEST_P(Exchanges, RunTheStepsInTheHostsOrderAndReleaseEverything) {
    const ExchangeCase &c = GetParam();
    std::vector<std::string> args = c.args;
    args.push_back("--json");
    qelvux::authhost::test::Result result = runAuthhost(args);
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    nlohmann::json json = parseJson(result.out);
    EXPECT_EQ(stepSummary(json), c.steps);
    bool mutual = json.at("mutual").get<bool>();
    for (const nlohmann::json &step : json.at("steps")) {
        EXPECT_TRUE(step.at("ok").get<bool>()) << step.at("operation").get<std::string>();
        EXPECT_TRUE(step.at("log").empty()) << "a call that succeeds logs nothing";
        if (step.at("operation").get<std::string>() == "gss_init_sec_context" &&
            step.at("call").get<std::string>().rfind("first call", 0) == 0) {
            EXPECT_NE(
                step.at("call").get<std::string>().find(mutual ? "req_flags 0x2" : "req_flags 0x0"),
                std::string::npos)
                << step.at("call").get<std::string>();
        }
    }
    EXPECT_TRUE(json.at("token").at("wellFormed").get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Run, Exchanges, testing::ValuesIn(kExchangeCases),
                         qelvux::test::CaseName());

// The name step and both context calls of a mutual exchange name the target they were given.
TEST(Target, EveryCallThatTakesItNamesIt) {
    const std::vector<std::string> args = {"--target", "QELVUXauth", "--mutual"};
    qelvux::authhost::test::Result text = runAuthhost(args);
    ASSERT_EQ(text.exitCode, 0) << describe(text);
    size_t named = 0;
    std::istringstream lines(text.out);
    for (std::string line; std::getline(lines, line);) {
        bool callLine = line.find_first_not_of(' ') == line.find("call:");
        named += callLine && line.find("\"QELVUXauth\"") != std::string::npos ? 1u : 0u;
    }
    EXPECT_EQ(named, 3u) << text.out;

    std::vector<std::string> jsonArgs = args;
    jsonArgs.push_back("--json");
    nlohmann::json json = parseJson(runAuthhost(jsonArgs).out);
    size_t namedInJson = 0;
    for (const nlohmann::json &step : json.at("steps")) {
        std::string call = step.at("call").get<std::string>();
        namedInJson += call.find("\"QELVUXauth\"") != std::string::npos ? 1u : 0u;
    }
    EXPECT_EQ(namedInJson, 3u) << json.dump(2);
}

TEST(Demo, WithoutACredentialRunsTheSampleAndSaysSo) {
    qelvux::authhost::test::Result result = runAuthhost({});
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(result.out.rfind("demo: no credential given, so a sample one is used: user "
                               "\"demo-user\" and a fake\n",
                               0),
              0u)
        << describe(result);
    EXPECT_NE(result.out.find("user ID   9 bytes at offset 35: \"demo-user\""), std::string::npos);

    nlohmann::json json = parseJson(runAuthhost({"--json"}).out);
    EXPECT_TRUE(json.at("demo").get<bool>());
    EXPECT_EQ(json.at("credential").at("user").get<std::string>(), "demo-user");
    EXPECT_EQ(json.at("token").at("secretLength").get<long long>(), 19) << "not-a-real-password";
}

TEST(Demo, IsNotRunWhenACredentialIsGiven) {
    qelvux::authhost::test::Result result = runAuthhost({"--user", "alice"}, "pw\n");
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(result.out.find("demo"), std::string::npos) << describe(result);
    EXPECT_FALSE(
        parseJson(runAuthhost({"--user", "alice", "--json"}, "pw\n").out).at("demo").get<bool>());
}

TEST(Plugin, DefaultsToTheLibraryBesideTheProgram) {
    nlohmann::json json = parseJson(runAuthhost({"--json"}).out);
    EXPECT_EQ(json.at("plugin").get<std::string>(), qelvux::authhost::test::pluginPath());
    EXPECT_EQ(json.at("result").get<std::string>(), "success");
}

TEST(Plugin, LoadsTheLibraryThatPluginNames) {
    std::string copy = scratchPath("renamed_plugin.so");
    qelvux::authhost::test::writeFile(copy, readFile(qelvux::authhost::test::pluginPath()));
    qelvux::authhost::test::Result result = runAuthhost({"--plugin", copy});
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(result.out.find("plug-in     " + copy + "\n") != std::string::npos, true)
        << describe(result);
}

TEST(Out, IsOnlyWrittenWhenATokenWasMade) {
    std::string out = scratchPath("token.bin");
    qelvux::authhost::test::Result result = runAuthhost({"--target", "wrong", "--out", out});
    EXPECT_EQ(result.exitCode, 1) << describe(result);
    EXPECT_FALSE(qelvux::authhost::test::fileExists(out));
    EXPECT_NE(result.out.find("out         " + out + ": not written"), std::string::npos)
        << describe(result);
}

TEST(Out, ReplacesAnExistingFileAndKeepsItPrivate) {
    std::string out = scratchPath("token.bin");
    qelvux::authhost::test::writeFile(out, std::string(500, 'x'));
    qelvux::authhost::test::Result result = runAuthhost({"--out", out});
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(readFile(out), tokenBytes(0, "not-a-real-password", "demo-user"));
#ifndef _WIN32
    EXPECT_EQ(qelvux::authhost::test::fileMode(out), 0600) << "the token holds the secret";
#endif
}

TEST(Out, RoundTripsThroughDecode) {
    std::string out = scratchPath("token.bin");
    ASSERT_EQ(runAuthhost({"--api-key-file", "-", "--out", out}, "k-1").exitCode, 0);
    qelvux::authhost::test::Result decoded = runAuthhost({"decode", out});
    EXPECT_EQ(decoded.exitCode, 0) << describe(decoded);
    EXPECT_NE(decoded.out.find("the token is well-formed: API key, 23 bytes"), std::string::npos)
        << describe(decoded);
}

}  // namespace

namespace {

TEST(Notes, NameAnEmptyUserIdAndAnEmptyPassword) {
    nlohmann::json json = qelvux::authhost::test::parseJson(
        qelvux::authhost::test::runAuthhost({"--user", "", "--allow-empty-secret", "--json"}, "")
            .out);
    const nlohmann::json &notes = json.at("steps")[1].at("notes");
    ASSERT_EQ(notes.size(), 2u) << json.at("steps")[1].at("operation").get<std::string>();
    EXPECT_EQ(notes[0].get<std::string>(),
              "empty user ID: the plug-in puts one zero byte in its place");
    EXPECT_EQ(notes[1].get<std::string>(),
              "empty password: the plug-in puts one zero byte in its place");
    json = qelvux::authhost::test::parseJson(
        qelvux::authhost::test::runAuthhost({"--user", "u", "--json"}, "p").out);
    EXPECT_TRUE(json.at("steps")[1].at("notes").empty());
}

}  // namespace
