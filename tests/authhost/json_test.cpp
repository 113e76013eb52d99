// json_test.cpp - --json gives one valid document in every outcome, with the exit status in it,
// strings escaped so that any byte survives, and the same facts as the text.
#include <gtest/gtest.h>

#include "authhost_support.h"
#include "case_name.h"

namespace {

using authhost_test::describe;
using authhost_test::parseJson;
using authhost_test::runAuthhost;
using authhost_test::scratchPath;

// Checks the JSON report from three sides. A table of command lines, covering successes, a refusal
// and several failures, goes through Documents, which adds --json, runs authhost and compares the
// members with the row. The string tests send awkward user IDs through the JSON and the text
// report and look for them in the output. The last test runs the same arguments with and without
// --json and walks both reports in step. A member that is missing or of the wrong type throws in
// nlohmann's at() or get(), which gtest reports as a failure of that test.
struct DocumentCase {
    const char *name;
    std::vector<std::string> args;  // "{missing}" stands for a file that does not exist
    std::string input;
    // Expected twice: as the exit status of the process and as the exitCode member.
    int exitCode;
    const char *command;
    const char *result;
};

const DocumentCase kDocumentCases[] = {
    {"Demo", {}, "", 0, "run", "success"},
    {"Mutual", {"--mutual", "--target", "QELVUXauth"}, "", 0, "run", "success"},
    {"Refused", {"--target", "x"}, "", 1, "run", "refused"},
    {"LoadFailure", {"--plugin", "{missing}"}, "", 3, "run", "load-failure"},
    {"InputError", {"--api-key-file", "{missing}"}, "", 4, "run", "input-error"},
    {"DecodeGood",
     {"decode", "-"},
     authhost_test::tokenBytes(1, "k", std::string(1, '\0')),
     0,
     "decode",
     "well-formed"},
    {"DecodeMalformed", {"decode", "-"}, "short", 5, "decode", "malformed-token"},
    {"DecodeInputError", {"decode", "{missing}"}, "", 4, "decode", "input-error"},
};

class Documents : public testing::TestWithParam<DocumentCase> {};

TEST_P(Documents, OneValidDocumentThatCarriesTheOutcome) {
    const DocumentCase &c = GetParam();
    std::vector<std::string> args;
    for (const std::string &arg : c.args) {
        args.push_back(arg == "{missing}" ? scratchPath("missing") : arg);
    }
    args.push_back("--json");
    authhost_test::Result result = runAuthhost(args, c.input);
    ASSERT_EQ(result.exitCode, c.exitCode) << describe(result);
    json_reader::Value json = parseJson(result.out);
    ASSERT_EQ(json.type, json_reader::Value::Type::Object) << result.out;
    EXPECT_EQ(json["command"].string, c.command);
    EXPECT_EQ(json["result"].string, c.result);
    EXPECT_EQ(json["exitCode"].integer(), c.exitCode);
    EXPECT_FALSE(json["message"].string.empty());
    EXPECT_FALSE(json["authhost"].string.empty()) << "the version";
    for (const char *member : {"token", "result", "message", "exitCode"}) {
        EXPECT_TRUE(json.has(member)) << member << " is there, null when absent";
    }
    if (std::string(c.command) == "run") {
        for (const char *member :
             {"demo", "plugin", "credential", "target", "mutual", "steps", "out"}) {
            EXPECT_TRUE(json.has(member)) << member;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Json, Documents, testing::ValuesIn(kDocumentCases),
                         testing_support::CaseName());

TEST(JsonStrings, CarryQuotesBackslashesAndControlBytesAndReplaceBrokenUtf8) {
    const std::string user = "say \"hi\" \\ tab\there\nline \x01\x1f\x7f caf\xc3\xa9 \xff end";
    authhost_test::Result result = runAuthhost({"--user", user, "--json"}, "pw");
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    json_reader::Value json = parseJson(result.out);
    std::string replaced = user;
    replaced.replace(replaced.find('\xff'), 1, "\xef\xbf\xbd");
    EXPECT_EQ(json["credential"]["user"].string, replaced);
    EXPECT_TRUE(json["token"]["userid"].isNull()) << "not UTF-8, so only the hex is exact";
    EXPECT_EQ(json["token"]["useridHex"].string, authhost_test::toHex(user));
    EXPECT_EQ(result.out.find('\x01'), std::string::npos) << "no raw control byte in JSON";
}

TEST(JsonStrings, KeepAValidUtf8UserIdAsText) {
    const std::string user = "j\xc3\xbcrgen \xe2\x82\xac \xf0\x9f\x94\x91";
    json_reader::Value json = parseJson(runAuthhost({"--user", user, "--json"}, "pw").out);
    EXPECT_EQ(json["token"]["userid"].string, user);
    EXPECT_EQ(json["credential"]["user"].string, user);
}

TEST(TextStrings, QuoteEveryByteAsAnEscapeSoNothingReachesTheTerminalRaw) {
    const std::string user = "a\"b\\c\x1b[31m\x01\xff";
    authhost_test::Result result = runAuthhost({"--user", user}, "pw");
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_NE(result.out.find("user \"a\\\"b\\\\c\\x1b[31m\\x01\\xff\""), std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
}

TEST(JsonAndText, TellTheSameSteps) {
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{}, {"--mutual"}, {"--target", "bad"}}) {
        authhost_test::Result text = runAuthhost(args);
        std::vector<std::string> withJson = args;
        withJson.push_back("--json");
        json_reader::Value json = parseJson(runAuthhost(withJson).out);
        EXPECT_EQ(json["exitCode"].integer(), text.exitCode);
        size_t at = 0;
        long long number = 0;
        for (const json_reader::Value &step : json["steps"].array) {
            ++number;
            EXPECT_EQ(step["step"].integer(), number);
            std::string status =
                step.has("codeName") ? step["codeName"].string : step["majorName"].string;
            char line[128];
            snprintf(line, sizeof line, "\n%2lld %-30s %s", number,
                     step["operation"].string.c_str(), status.c_str());
            size_t found = text.out.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << "\n" << text.out;
            at = found + 1;
        }
        EXPECT_NE(text.out.find(json["message"].string), std::string::npos);
    }
}

}  // namespace
