// SPDX-License-Identifier: Apache-2.0
// json_test.cpp - --json gives one valid document in every outcome, with the exit status in it,
// strings escaped so that any byte survives, and the same facts as the text.
#include <gtest/gtest.h>

#include "authhost_support.h"
#include "case_name.h"

namespace {

using qelvux::authhost::test::describe;
using qelvux::authhost::test::parseJson;
using qelvux::authhost::test::runAuthhost;
using qelvux::authhost::test::scratchPath;

// Runs authhost with --json and checks the parsed document. Each table row becomes a test that
// compares the document's command, result and exit code with the row and checks that the expected
// members are present. The string tests then send awkward user names through the JSON and the
// plain text, and the last test runs the same arguments both ways and matches the steps one by
// one.
struct DocumentCase {
    const char *name;
    std::vector<std::string> args;  // "{missing}" stands for a file that does not exist
    // Given to runAuthhost as its second argument; the decode rows that name "-" get their token
    // bytes this way.
    std::string input;
    // Compared twice: with the status of the run and with the exitCode member of the document.
    int exitCode;
    const char *command;
    const char *result;
};

// Named after its row: the default printer would dump the bytes, padding included.
void PrintTo(const DocumentCase &row, std::ostream *out) {
    *out << row.name;
}

const DocumentCase kDocumentCases[] = {
    {"Demo", {}, "", 0, "run", "success"},
    {"Mutual", {"--mutual", "--target", "QELVUXauth"}, "", 0, "run", "success"},
    {"Refused", {"--target", "x"}, "", 1, "run", "refused"},
    {"LoadFailure", {"--plugin", "{missing}"}, "", 3, "run", "load-failure"},
    {"InputError", {"--api-key-file", "{missing}"}, "", 4, "run", "input-error"},
    {"DecodeGood",
     {"decode", "-"},
     qelvux::authhost::test::tokenBytes(1, "k", std::string(1, '\0')),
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
        // Only an argument that is exactly "{missing}" is replaced, so a row must give it as a
        // separate argument, not as --plugin={missing}.
        args.push_back(arg == "{missing}" ? scratchPath("missing") : arg);
    }
    // Added to each row here, so a row must not hold --json itself, as a repeated flag is a usage
    // error, nor "--", which would turn this into a file name.
    args.push_back("--json");
    qelvux::authhost::test::Result result = runAuthhost(args, c.input);
    ASSERT_EQ(result.exitCode, c.exitCode) << describe(result);
    nlohmann::json json = parseJson(result.out);
    // Fatal, because at() throws when the value is not an object.
    ASSERT_TRUE(json.is_object()) << result.out;
    EXPECT_EQ(json.at("command").get<std::string>(), c.command);
    EXPECT_EQ(json.at("result").get<std::string>(), c.result);
    EXPECT_EQ(json.at("exitCode").get<long long>(), c.exitCode);
    EXPECT_FALSE(json.at("message").get<std::string>().empty());
    EXPECT_FALSE(json.at("authhost").get<std::string>().empty()) << "the version";
    // contains() is true for a member whose value is null, so this asks for the key and not for a
    // value.
    for (const char *member : {"token", "result", "message", "exitCode"}) {
        EXPECT_TRUE(json.contains(member)) << member << " is there, null when absent";
    }
    // Made a std::string so that the text is compared; == on two char pointers would compare
    // addresses.
    if (std::string(c.command) == "run") {
        for (const char *member : {"demo", "plugin", "pluginSize", "pluginSha256", "credential",
                                   "target", "mutual", "steps", "out"}) {
            EXPECT_TRUE(json.contains(member)) << member;
        }
    }
    // In outcomes without a token the member is null, and contains() on null is false, so the
    // check needs this guard.
    if (json.at("token").is_object()) {
        EXPECT_TRUE(json.at("token").contains("hexMasked")) << "null when nothing is masked";
    }
}

INSTANTIATE_TEST_SUITE_P(Json, Documents, testing::ValuesIn(kDocumentCases),
                         qelvux::test::CaseName());

// The name holds one byte, ff, that cannot occur in UTF-8. In credential.user it becomes U+FFFD,
// three bytes for one, while the token gives null for the text and keeps the exact bytes in
// useridHex.
TEST(JsonStrings, CarryQuotesBackslashesAndControlBytesAndReplaceBrokenUtf8) {
    const std::string user = "say \"hi\" \\ tab\there\nline \x01\x1f\x7f caf\xc3\xa9 \xff end";
    qelvux::authhost::test::Result result = runAuthhost({"--user", user, "--json"}, "pw");
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    nlohmann::json json = parseJson(result.out);
    std::string replaced = user;
    replaced.replace(replaced.find('\xff'), 1, "\xef\xbf\xbd");
    EXPECT_EQ(json.at("credential").at("user").get<std::string>(), replaced);
    EXPECT_TRUE(json.at("token").at("userid").is_null()) << "not UTF-8, so only the hex is exact";
    EXPECT_EQ(json.at("token").at("useridHex").get<std::string>(),
              qelvux::authhost::test::toHex(user));
    EXPECT_EQ(result.out.find('\x01'), std::string::npos) << "no raw control byte in JSON";
}

// The name has characters of two, three and four bytes, so each multi-byte length of UTF-8 must
// come through unchanged.
TEST(JsonStrings, KeepAValidUtf8UserIdAsText) {
    const std::string user = "j\xc3\xbcrgen \xe2\x82\xac \xf0\x9f\x94\x91";
    nlohmann::json json = parseJson(runAuthhost({"--user", user, "--json"}, "pw").out);
    EXPECT_EQ(json.at("token").at("userid").get<std::string>(), user);
    EXPECT_EQ(json.at("credential").at("user").get<std::string>(), user);
}

// Unlike the JSON, the text output loses nothing: ff is written as the four characters \xff
// instead of being replaced.
TEST(TextStrings, QuoteEveryByteAsAnEscapeSoNothingReachesTheTerminalRaw) {
    const std::string user = "a\"b\\c\x1b[31m\x01\xff";
    qelvux::authhost::test::Result result = runAuthhost({"--user", user}, "pw");
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_NE(result.out.find("user \"a\\\"b\\\\c\\x1b[31m\\x01\\xff\""), std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
}

TEST(JsonAndText, TellTheSameSteps) {
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{}, {"--mutual"}, {"--target", "bad"}}) {
        qelvux::authhost::test::Result text = runAuthhost(args);
        std::vector<std::string> withJson = args;
        withJson.push_back("--json");
        nlohmann::json json = parseJson(runAuthhost(withJson).out);
        EXPECT_EQ(json.at("exitCode").get<long long>(), text.exitCode);
        // Where the next search starts. It moves forward with each match, so the text must show
        // the steps in the same order as the JSON.
        size_t at = 0;
        long long number = 0;
        for (const nlohmann::json &step : json.at("steps")) {
            ++number;
            EXPECT_EQ(step.at("step").get<long long>(), number);
            // A step that has a codeName is shown in the text under that name, otherwise under its
            // majorName.
            std::string status = step.contains("codeName")
                                     ? step.at("codeName").get<std::string>()
                                     : step.at("majorName").get<std::string>();
            char line[128];
            // Rebuilds the text line: the number right-aligned in two columns, the operation
            // padded to 30, then the status. Step 1 starts with "\n 1 "; the leading line end ties
            // the match to the start of a line.
            snprintf(line, sizeof line, "\n%2lld %-30s %s", number,
                     step.at("operation").get<std::string>().c_str(), status.c_str());
            size_t found = text.out.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << "\n" << text.out;
            // One past the line end that was matched, so the same line cannot be found again,
            // while the line end before the next step is still ahead.
            at = found + 1;
        }
        EXPECT_NE(text.out.find(json.at("message").get<std::string>()), std::string::npos);
    }
}

}  // namespace
