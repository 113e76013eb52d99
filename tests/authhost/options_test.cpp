// options_test.cpp - the command line: every usage error with its message and exit status 2,
// --help as a manual page, --version.
#include <gtest/gtest.h>

#include <regex>

#include "authhost_support.h"
#include "case_name.h"

namespace {

using authhost_test::describe;
using authhost_test::runAuthhost;

// Runs authhost with chosen argument lists and checks its exit status, standard output and
// standard error. Each row of the table becomes one parameterised test, which expects status 2,
// the row's message, the usage line and nothing on standard output. The other tests look at the
// manual page, the version line and the double dash.
struct UsageCase {
    const char *name;
    std::vector<std::string> args;
    // Looked for right after the prefix "authhost: " and only as a substring, so a row may give
    // just the start of the message, but not a piece from its middle.
    const char *message;
};

// DecodeWithOut puts its option before the command, the other decode conflicts after it, so the
// clash has to be found in either order.
const UsageCase kUsageCases[] = {
    {"UnknownOption", {"--bogus"}, "unknown option --bogus (authhost --help lists them)"},
    {"UnknownShortOption", {"-x"}, "unknown option -x"},
    {"PasswordOption",
     {"--password", "hunter2-secret"},
     "a password is never taken from the "
     "command line"},
    {"PasswordOptionInline", {"--password=hunter2-secret"}, "a password is never taken"},
    {"ShortPasswordOption", {"-p", "hunter2-secret"}, "a password is never taken"},
    {"MissingValue", {"--user"}, "--user needs a value"},
    {"MissingPluginValue", {"--json", "--plugin"}, "--plugin needs a value"},
    {"TwoCredentials",
     {"--user", "a", "--access-token-file", "f"},
     "give one credential only: --user, --access-token-file or --api-key-file"},
    {"TwoTokenCredentials",
     {"--api-key-file", "f", "--access-token-file", "g"},
     "give one credential only"},
    {"RepeatedOption", {"--target", "a", "--target", "b"}, "--target is given twice"},
    {"RepeatedFlag", {"--json", "--json"}, "--json is given twice"},
    {"FlagWithValue", {"--mutual=yes"}, "--mutual takes no value"},
    {"EmptyOutFile", {"--out="}, "--out needs a file name"},
    {"EmptyCredentialFile",
     {"--access-token-file="},
     "--access-token-file needs a file name, or - for standard input"},
    {"EmptyApiKeyFile", {"--api-key-file", ""}, "--api-key-file needs a file name"},
    {"DecodeWithoutFile", {"decode"}, "decode needs a token file, or - for standard input"},
    {"DecodeTwoFiles", {"decode", "a", "b"}, "decode takes one token file; unexpected b"},
    {"DecodeWithUser", {"decode", "f", "--user", "x"}, "--user has no meaning with decode"},
    {"DecodeWithMutual", {"decode", "f", "--mutual"}, "--mutual has no meaning with decode"},
    {"DecodeWithOut", {"--out", "o", "decode", "f"}, "--out has no meaning with decode"},
    {"UnexpectedArgument", {"extra"}, "unexpected argument extra (the only command is decode"},
};

class UsageErrors : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, ExitTwoWithTheMessageAndTheUsageOnStandardError) {
    const UsageCase &c = GetParam();
    authhost_test::Result result = runAuthhost(c.args);
    EXPECT_EQ(result.exitCode, 2) << describe(result);
    EXPECT_NE(result.err.find(std::string("authhost: ") + c.message), std::string::npos)
        << describe(result);
    EXPECT_NE(result.err.find("usage: authhost"), std::string::npos) << describe(result);
    EXPECT_EQ(result.out, "") << "nothing is loaded or printed on a usage error";
    // Only the password rows hold this string; a new row that passes a password must use it too,
    // or this check tests nothing for it.
    EXPECT_EQ(result.err.find("hunter2-secret"), std::string::npos)
        << "a password given on the command line is not repeated";
}

// GoogleTest needs the generated names to be unique within the suite and free of spaces and
// dashes.
INSTANTIATE_TEST_SUITE_P(Options, UsageErrors, testing::ValuesIn(kUsageCases),
                         testing_support::CaseName());

TEST(Help, ReadsLikeAManualPageAndDocumentsEveryOptionAndExitStatus) {
    for (const char *flag : {"--help", "-h"}) {
        authhost_test::Result result = runAuthhost({flag});
        // ASSERT leaves the whole test, so when --help fails here, -h is not tried.
        ASSERT_EQ(result.exitCode, 0) << describe(result);
        const std::string &page = result.out;
        for (const char *section : {"NAME\n", "SYNOPSIS\n", "DESCRIPTION\n", "OPTIONS\n",
                                    "EXIT STATUS\n", "OUTPUT\n", "EXAMPLES\n", "SECURITY\n"}) {
            EXPECT_NE(page.find(section), std::string::npos) << flag << " lacks " << section;
        }
        for (const char *option :
             {"--plugin PATH", "--user NAME", "--access-token-file FILE", "--api-key-file FILE",
              "--target NAME", "--mutual", "--out FILE", "--json", "--reveal-secret", "--help",
              "--version", "decode FILE"}) {
            EXPECT_NE(page.find(option), std::string::npos) << flag << " lacks " << option;
        }
        // The spaces around the digit tie it to an indented list entry; a digit inside a sentence
        // does not match.
        for (const char *status :
             {"    0  ", "    1  ", "    2  ", "    3  ", "    4  ", "    5  "}) {
            EXPECT_NE(page.find(status), std::string::npos) << "exit status" << status;
        }
        EXPECT_LE(page.find("EXIT STATUS"), page.find("EXAMPLES")) << "sections in man order";
    }
}

TEST(Help, WinsOverEverythingElseOnTheLine) {
    authhost_test::Result result = runAuthhost({"--user", "x", "--help"});
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test.
    EXPECT_EQ(result.out.rfind("NAME\n", 0), 0u) << "the page, not a run";
}

TEST(Version, PrintsTheProgramAndItsVersion) {
    authhost_test::Result result = runAuthhost({"--version"});
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    // regex_match has to cover the whole output, so an extra line before or after "authhost
    // 1.2.3\n" fails.
    EXPECT_TRUE(std::regex_match(result.out, std::regex("authhost [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << result.out;
}

TEST(Options, DoubleDashEndsTheOptions) {
    authhost_test::Result result = runAuthhost({"decode", "--", "--json"});
    // Read as a flag, --json would leave decode without a file, which is a usage error with status
    // 2. Status 4 shows that it was taken as a name and could not be opened, so the working
    // directory must not hold a file called --json.
    EXPECT_EQ(result.exitCode, 4) << "--json is the file name here\n" << describe(result);
    EXPECT_NE(result.err.find("cannot read the token: --json: "), std::string::npos)
        << describe(result);
}

}  // namespace
