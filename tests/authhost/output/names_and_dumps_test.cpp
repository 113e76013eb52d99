// SPDX-License-Identifier: Apache-2.0
// names_and_dumps_test.cpp - names that are not ASCII through the report (the user ID, the
// plug-in's path, the prompt): printable UTF-8 as typed or escaped where the line quotes, every
// other byte escaped; and the whole hex dump of each golden-vector token, masked and revealed.
#include <gtest/gtest.h>

#include "authhost_support.h"
#include "hex.h"
#include "token_vectors.h"

namespace {

using qelvux::authhost::test::describe;
using qelvux::authhost::test::readFile;
using qelvux::authhost::test::Result;
using qelvux::authhost::test::runAuthhost;
using qelvux::authhost::test::scratchPath;

// No byte below 0x20 but a line end, and no DEL or C1 control, reached the terminal.
bool terminalSafe(const std::string &text) {
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7f) {
            return false;
        }
        if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) < 0xa0) {
            return false;
        }
    }
    return true;
}

TEST(Names, UserIdsThatAreNotAsciiAreEscapedInTheReport) {
    struct Row {
        std::string user;
        std::string shown;  // between the quotes
    } const rows[] = {
        {"jos\xc3\xa9", "jos\\xc3\\xa9"},
        {"\xe2\x82\xac\xf0\x9f\x98\x80", "\\xe2\\x82\\xac\\xf0\\x9f\\x98\\x80"},
        {"a\xc2\x9b"
         "31m",
         "a\\xc2\\x9b31m"},
        {"a\x7f\x1b[2J", "a\\x7f\\x1b[2J"},
    };
    for (const Row &row : rows) {
        Result result = runAuthhost({"--user", row.user}, "pw\n");
        ASSERT_EQ(result.exitCode, 0) << describe(result);
        EXPECT_NE(result.out.find("password 2 bytes from standard input"), std::string::npos);
        EXPECT_NE(result.out.find("user \"" + row.shown + "\", password"), std::string::npos)
            << describe(result);
        EXPECT_NE(result.out.find("at offset 18: \"" + row.shown + "\"\n"), std::string::npos)
            << describe(result);
        EXPECT_TRUE(terminalSafe(result.out + result.err)) << describe(result);
    }
}

TEST(Names, ThePromptShowsPrintableNamesAsTyped) {
    struct Row {
        std::string user;
        std::string prompt;
    } const rows[] = {
        {"jos\xc3\xa9", "Password for jos\xc3\xa9: "},
        {"\xf0\x9f\x98\x80", "Password for \xf0\x9f\x98\x80: "},
        {"a\xc2\x9b"
         "31m",
         "Password for \"a\\xc2\\x9b31m\": "},
        {"a\xed\xa0\x80", "Password for \"a\\xed\\xa0\\x80\": "},
        // A right-to-left override, a line separator, a zero-width space: read as nothing, or
        // as something else, they are escaped.
        {"a\xe2\x80\xae"
         "b",
         "Password for \"a\\xe2\\x80\\xaeb\": "},
        {"a\xe2\x80\xa8"
         "b",
         "Password for \"a\\xe2\\x80\\xa8"
         "b\": "},
        {"a\xe2\x80\x8b"
         "b",
         "Password for \"a\\xe2\\x80\\x8bb\": "},
    };
    for (const Row &row : rows) {
        std::string out = scratchPath("token.bin");
        Result result = qelvux::test::process_runner::runOnTerminal(
            qelvux::authhost::test::authhostPath(), {"--user", row.user, "--out", out},
            {{row.prompt, "pw\r"}});
        EXPECT_EQ(result.exitCode, 0) << describe(result);
        EXPECT_EQ(readFile(out), qelvux::authhost::test::tokenBytes(0, "pw", row.user));
    }
}

// The characters that print as nothing or turn the line around: escaped in the text report,
// \u escapes in JSON, never raw.
TEST(Names, HiddenCharactersAreEscapedInEveryMode) {
    struct Row {
        std::string character;
        std::string text;
        std::string json;
    } const rows[] = {
        {"\xe2\x80\xae", "\\xe2\\x80\\xae", "\\u202e"},  // right-to-left override
        {"\xe2\x81\xa6", "\\xe2\\x81\\xa6", "\\u2066"},  // left-to-right isolate
        {"\xe2\x80\xa8", "\\xe2\\x80\\xa8", "\\u2028"},  // line separator
        {"\xe2\x80\xa9", "\\xe2\\x80\\xa9", "\\u2029"},  // paragraph separator
        {"\xe2\x80\x8b", "\\xe2\\x80\\x8b", "\\u200b"},  // zero-width space
        {"\xef\xbb\xbf", "\\xef\\xbb\\xbf", "\\ufeff"},  // zero-width no-break space
        {"\xc2\x9b", "\\xc2\\x9b", "\\u009b"},           // C1 CSI
    };
    for (const Row &row : rows) {
        std::string user = "a" + row.character + "b";
        Result text = runAuthhost({"--user", user}, "pw\n");
        EXPECT_NE(text.out.find("user \"a" + row.text + "b\""), std::string::npos)
            << describe(text);
        Result json = runAuthhost({"--json", "--user", user}, "pw\n");
        EXPECT_NE(json.out.find("\"user\": \"a" + row.json + "b\""), std::string::npos)
            << describe(json);
        for (const Result *result : {&text, &json}) {
            EXPECT_EQ(result->exitCode, 0) << describe(*result);
            EXPECT_EQ((result->out + result->err).find(row.character), std::string::npos)
                << describe(*result);
        }
    }
}

TEST(Names, ThePluginPathReadsAsTypedWhenPrintable) {
    struct Row {
        std::string folder;
        std::string shown;
    } const rows[] = {
        {"plug-\xc3\xafn", "plug-\xc3\xafn"},
        {"bad\xc2\x85name", "bad\\xc2\\x85name"},
        {"bad\x1b]0;titlename", "bad\\x1b]0;titlename"},
    };
    for (const Row &row : rows) {
        std::string folder = scratchPath(row.folder);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        std::string copy = folder + "/QELVUXAUTH64.so";
        qelvux::authhost::test::writeFile(copy, readFile(qelvux::authhost::test::pluginPath()));
        Result result = runAuthhost({"--plugin", copy});
        ASSERT_EQ(result.exitCode, 0) << describe(result);
        size_t at = result.out.find("\nplug-in     ");
        ASSERT_NE(at, std::string::npos) << describe(result);
        std::string line = result.out.substr(at + 1, result.out.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find(row.shown + "/QELVUXAUTH64.so"), std::string::npos) << line;
        EXPECT_TRUE(terminalSafe(result.out + result.err)) << describe(result);
    }
}

// The dump as it should read: rows of sixteen, the hex in two groups of eight, the text column,
// and the masked range as ** and *.
std::string expectedDump(const std::string &token, size_t maskBegin, size_t maskEnd) {
    static const char kDigits[] = "0123456789abcdef";
    std::string dump;
    for (size_t row = 0; row < token.size(); row += 16) {
        char offset[32];
        snprintf(offset, sizeof offset, "  %04zx  ", row);
        std::string hex = offset;
        std::string text;
        for (size_t i = row; i < row + 16; ++i) {
            if (i == row + 8) {
                hex += ' ';
            }
            if (i >= token.size()) {
                hex += "   ";
                text += ' ';
            } else if (i >= maskBegin && i < maskEnd) {
                hex += "** ";
                text += '*';
            } else {
                unsigned char c = static_cast<unsigned char>(token[i]);
                hex += std::string{kDigits[c >> 4], kDigits[c & 15], ' '};
                text += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '.';
            }
        }
        dump += hex + " |" + text + "|\n";
    }
    return dump;
}

// The dump's rows of decode's report: from the first row to the blank line after them.
std::string dumpOf(const std::string &report) {
    size_t begin = report.find("\n  0000  ");
    if (begin == std::string::npos) {
        return "no dump in:\n" + report;
    }
    size_t end = report.find("\n\n", begin);
    return report.substr(begin + 1, end - begin);
}

TEST(Dumps, EveryGoldenVectorTokenMaskedAndRevealed) {
    const qelvux::test::TokenVectorFile &file = qelvux::test::tokenVectorFile();
    ASSERT_GE(file.vectors.size(), 10u);
    for (const qelvux::test::TokenVector &v : file.vectors) {
        std::string token = qelvux::test::fromHex(v.tokenHex);
        size_t secretLength = 0;
        for (size_t at = 8; at < 12; ++at) {
            secretLength =
                secretLength << 8 | static_cast<size_t>(static_cast<unsigned char>(token[at]));
        }
        Result masked = runAuthhost({"decode", "-"}, token);
        ASSERT_EQ(masked.exitCode, 0) << testing::PrintToString(v) << describe(masked);
        EXPECT_EQ(dumpOf(masked.out), expectedDump(token, 16, 16 + secretLength))
            << testing::PrintToString(v);
        Result revealed = runAuthhost({"decode", "-", "--reveal-secret"}, token);
        ASSERT_EQ(revealed.exitCode, 0) << testing::PrintToString(v) << describe(revealed);
        EXPECT_EQ(dumpOf(revealed.out), expectedDump(token, 0, 0)) << testing::PrintToString(v);
        EXPECT_TRUE(terminalSafe(masked.out + revealed.out)) << testing::PrintToString(v);
    }
}

}  // namespace
