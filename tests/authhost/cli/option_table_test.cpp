// SPDX-License-Identifier: Apache-2.0
// option_table_test.cpp - the command line: every usage error with its message and exit status 2,
// --help as help2man reads it, --version.
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>

#include "authhost_support.h"
#include "case_name.h"

namespace {

using qelvux::authhost::test::describe;
using qelvux::authhost::test::runAuthhost;

// One command line that must be refused. The message is what follows "authhost: " on standard
// error and may be just the start of it, as long as it tells this error from the others.
struct UsageCase {
    const char *name;
    std::vector<std::string> args;
    const char *message;
};

// Named after its row: the default printer would dump the bytes, padding included.
void PrintTo(const UsageCase &row, std::ostream *out) {
    *out << row.name;
}

// An option's value can be a separate argument or follow "=", and both forms appear here, also
// with an empty value. "-q" and "--quiet" count as the same option, so together they are a repeat,
// reported under the long name. The rows that pass a password use one marker text, which the test
// below looks for in the output.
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
    {"EmptyOutFile", {"--out="}, "--out needs a file name, or - for standard output"},
    {"EmptyPluginPath", {"--plugin", ""}, "--plugin needs a file name"},
    {"EmptyPasswordFile", {"--user", "u", "--password-file="}, "--password-file needs a file"},
    {"PasswordFileWithoutUser", {"--password-file", "f"}, "--password-file goes with --user"},
    {"PasswordFileWithApiKey",
     {"--api-key-file", "k", "--password-file", "f"},
     "--password-file goes with --user"},
    {"QuietTwice", {"-q", "--quiet"}, "--quiet is given twice"},
    {"QuietWithJson", {"-q", "--json"}, "--quiet prints nothing, so --json"},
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

// The fixture holds no state; TEST_P needs a class that carries the row as its parameter.
class UsageErrors : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, ExitTwoWithTheMessageAndTheUsageOnStandardError) {
    const UsageCase &c = GetParam();
    qelvux::authhost::test::Result result = runAuthhost(c.args);
    EXPECT_EQ(result.exitCode, 2) << describe(result);
    // Searching for the prefix and the message together ties the message to the start of what the
    // program says, so the same words further on in the usage text would not count.
    EXPECT_NE(result.err.find(std::string("authhost: ") + c.message), std::string::npos)
        << describe(result);
    EXPECT_NE(result.err.find("Usage: authhost"), std::string::npos) << describe(result);
    EXPECT_EQ(result.out, "") << "nothing is loaded or printed on a usage error";
    // Checked for all rows, though it can only fail for the three that pass the marker password.
    // An error that quoted the offending argument, as the one for an unknown option does, would
    // copy the password into terminals and logs.
    EXPECT_EQ(result.err.find("hunter2-secret"), std::string::npos)
        << "a password given on the command line is not repeated";
}

// GoogleTest requires the generated names to be unique within the suite and made of letters,
// digits and underscores, which is why the rows are named in one word.
INSTANTIATE_TEST_SUITE_P(Options, UsageErrors, testing::ValuesIn(kUsageCases),
                         qelvux::test::CaseName());

// help2man builds the manual page from this text: a usage line first, each option as
// "  -x, --long ARG  text" on a line of its own, headed sections.
TEST(Help, ReadsAsHelp2manExpectsAndDocumentsEveryOptionLimitAndExitStatus) {
    // The long and the short spelling must both give the complete help, so the whole set of checks
    // runs for each.
    for (const char *flag : {"--help", "-h"}) {
        qelvux::authhost::test::Result result = runAuthhost({flag});
        ASSERT_EQ(result.exitCode, 0) << describe(result);
        const std::string &page = result.out;
        // rfind with position 0 can match only at the very start, so this is a "starts with" test:
        // a blank line or a notice before the usage line fails it.
        EXPECT_EQ(page.rfind("Usage: authhost ", 0), 0u) << page;
        // The newline and the indent pin an option to the start of its own line, so a mention
        // inside another option's text does not count. Options without a short form are indented
        // by six spaces and those with one by two, which lines up the long names. The space at the
        // end closes the name or its argument.
        for (const char *option :
             {"\n      --plugin PATH ", "\n      --user NAME ", "\n      --password-file FILE ",
              "\n      --access-token-file FILE ", "\n      --api-key-file FILE ",
              "\n      --allow-empty-secret ", "\n      --target NAME ", "\n      --mutual ",
              "\n      --out FILE ", "\n      --json ", "\n      --reveal-secret ",
              "\n      --timeout SECONDS ", "\n      --in-process ", "\n  -q, --quiet ",
              "\n  -h, --help ", "\n  -V, --version ", "authhost decode FILE"}) {
            EXPECT_NE(page.find(option), std::string::npos) << flag << " lacks " << option;
        }
        // Headings are matched with their newlines and exit statuses with their indent, so a bare
        // digit elsewhere on the page cannot stand in for a status. The limits are written out as
        // text here, so changing one of them means changing this list too.
        for (const char *text :
             {"\nExit status:\n", "\n  0    ", "\n  1    ", "\n  2    ", "\n  3    ", "\n  4    ",
              "\n  5    ", "\n  6    the library failed the check", "\nChecking a library:\n",
              "within 500 ms", "at most 16 MiB (16777216 bytes)",
              "\n  130  interrupted (Ctrl-C, SIGINT)\n", "\n  143  terminated (SIGTERM)\n",
              "\nLimits:\n", "at most 1064 bytes", "at most 8192 bytes", "1 MiB (1048576 bytes)",
              "\nExamples:\n", AUTHHOST_HELP_LIBRARY}) {
            EXPECT_NE(page.find(text), std::string::npos) << flag << " lacks " << text;
        }
        EXPECT_EQ(page.find(AUTHHOST_HELP_FOREIGN_LIBRARY), std::string::npos)
            << "the other platform's library";
        // Walks the page line by line: start is the first character of a line and end its newline,
        // so end - start is the length without the newline. At most 79 characters leaves the last
        // of 80 columns free.
        size_t start = 0;
        for (size_t end = page.find('\n'); end != std::string::npos;
             start = end + 1, end = page.find('\n', start)) {
            EXPECT_LE(end - start, 79u)
                << "wider than 80 columns: " << page.substr(start, end - start);
        }
    }
}

// An option's text starts in column 26, or two spaces after a longer name, its further lines in
// column 28; the headings group them.
TEST(Help, LaysOutEachOptionsTextInItsColumnsUnderItsHeading) {
    qelvux::authhost::test::Result result = runAuthhost({"--help"});
    // Each block is matched as one piece, newlines and spaces included, so it checks indent, order
    // and line breaks together. Columns count from 0: "--user NAME" ends after 17 characters and
    // nine spaces bring its text to column 26. "--api-key-file FILE" ends after 25, where one
    // space would reach column 26 but two are required, so its text starts in column 27.
    for (const char *block :
         {"\n\nCredential (one of them; with none, a demo runs with a sample credential):\n"
          "      --user NAME         authenticate as NAME with a password, read from\n"
          "                            standard input when that is not a terminal (all\n",
          "\n      --api-key-file FILE  the API key in FILE, read the same way\n"
          "      --allow-empty-secret  send an empty password, token or key; without it\n"
          "                            an empty one is an error (exit 4)\n\nConnection:\n",
          "\n      --timeout SECONDS   end the library's process when the connection has\n"
          "                            not finished after SECONDS (1 to 3600; default 10);\n",
          "\n\nOutput:\n      --out FILE          write the raw token to FILE, a new file only "
          "its\n",
          "\n  -q, --quiet             print nothing; only the exit status tells\n"}) {
        EXPECT_NE(result.out.find(block), std::string::npos) << "lacks:\n" << block;
    }
}

TEST(Help, TheUsageReminderFitsEightyColumns) {
    // Any usage error would do here, since the reminder is printed with each of them; an unknown
    // option is the shortest way to get one.
    qelvux::authhost::test::Result result = runAuthhost({"--bogus"});
    size_t start = 0;
    for (size_t end = result.err.find('\n'); end != std::string::npos;
         start = end + 1, end = result.err.find('\n', start)) {
        // Measures the error message as well as the reminder, because both are on standard error.
        EXPECT_LE(end - start, 79u) << result.err.substr(start, end - start);
    }
    EXPECT_NE(result.err.find("Try 'authhost --help' for more information.\n"), std::string::npos);
}

TEST(Help, WinsOverEverythingElseOnTheLine) {
    // The help option comes last, after an option that would otherwise start a run for a user, so
    // the program may not act on the earlier arguments before it has seen the whole line.
    qelvux::authhost::test::Result result = runAuthhost({"--user", "x", "--help"});
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(result.out.rfind("Usage: authhost", 0), 0u) << "the help, not a run";
}

TEST(Help, WinsOverVersionAndDecodeWhereverItStands) {
    // The first element names its type because a braced list inside the loop's list gives the
    // compiler nothing to deduce from; the other two then convert to it. The last row puts the
    // help option behind a command and its file.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--help", "--version"}, {"-V", "-h"}, {"decode", "f", "-h"}}) {
        qelvux::authhost::test::Result result = runAuthhost(args);
        EXPECT_EQ(result.exitCode, 0) << describe(result);
        EXPECT_EQ(result.out.rfind("Usage: authhost", 0), 0u) << args[0] << ": the help";
    }
}

// The rows take both ends of the range, 1 and 3600, and a value with leading zeros. "0010" has to
// come out as 10: read as octal it would be 8.
TEST(Options, TheTimeoutTakesEveryWholeSecondInItsRange) {
    const struct {
        const char *value;
        const char *seconds;
    } rows[] = {{"1", "1"}, {"9", "9"}, {"0010", "10"}, {"3600", "3600"}};
    for (const auto &row : rows) {
        // No credential is given, so this is the demo run with the sample credential that the help
        // describes, and the report it prints shows the timeout in force.
        qelvux::authhost::test::Result result = runAuthhost({"--json", "--timeout", row.value});
        EXPECT_EQ(result.exitCode, 0) << row.value << ": " << describe(result);
        // The comma after the number is part of the search. Without it the row for 1 would also
        // accept a report that says 10.
        EXPECT_NE(result.out.find(std::string("\"timeoutSeconds\": ") + row.seconds + ","),
                  std::string::npos)
            << row.value << ": " << describe(result);
    }
}

TEST(Version, PrintsTheProgramAndItsVersion) {
    for (const char *flag : {"--version", "-V"}) {
        qelvux::authhost::test::Result result = runAuthhost({flag});
        EXPECT_EQ(result.exitCode, 0) << describe(result);
        // regex_match has to cover the whole output, so anything before, between or after the two
        // lines fails. The "+git" part is optional as a unit: "authhost 1.2.3" passes, while
        // "+git" without its three fields does not. The commit is either 40 lower-case hex digits
        // or the word "unknown".
        EXPECT_TRUE(std::regex_match(
            result.out,
            std::regex("authhost [0-9]+\\.[0-9]+\\.[0-9]+(\\+git[0-9]+\\.[0-9]{8}\\.[0-9a-f]{7})?\n"
                       "commit ([0-9a-f]{40}|unknown)\n")))
            << flag << ": " << result.out;
    }
}

// A report that cannot be written is an output error, not a success.
TEST(Version, AReportThatCannotBeWrittenExitsFour) {
    // On Linux, writing to /dev/full fails as if the disk were full, which gives a dependable
    // write error. Systems without the device skip the test.
    if (access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no /dev/full to write to";
    }
    // Two different reports go through the same check: the version text and the JSON of a decoded
    // token, which is read from standard input.
    for (const char *command : {" --version", " decode - --json"}) {
        SCOPED_TRACE(command);
        // A shell is needed for the redirection. With exec the program replaces the shell, so the
        // exit status seen below is the program's own.
        qelvux::authhost::test::Result result = qelvux::test::process_runner::run(
            "/bin/sh",
            {"-c", "exec " + qelvux::authhost::test::authhostPath() + command + " >/dev/full"},
            std::string(qelvux::authhost::test::tokenBytes(2, "tok", std::string(1, '\0'))));
        EXPECT_EQ(result.exitCode, 4) << describe(result);
        EXPECT_NE(result.err.find("authhost: cannot write the report to standard output\n"),
                  std::string::npos)
            << describe(result);
    }
}

TEST(Options, DoubleDashEndsTheOptions) {
    // After "--" an argument is an operand even if it looks like an option, so this asks to decode
    // a file called "--json". The test relies on there being no such file in the working
    // directory.
    qelvux::authhost::test::Result result = runAuthhost({"decode", "--", "--json"});
    // Status 4 tells the two readings apart: the file could not be read. Had "--json" been taken
    // as an option, decode would have had no file, which is a usage error with status 2.
    EXPECT_EQ(result.exitCode, 4) << "--json is the file name here\n" << describe(result);
    EXPECT_NE(result.err.find("cannot read the token: --json: "), std::string::npos)
        << describe(result);
}

}  // namespace
