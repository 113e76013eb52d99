// SPDX-License-Identifier: Apache-2.0
// decode_refusals_test.cpp - what decode refuses (options of a run, files that are not regular
// files), what it accepts, its closing line, and names and values that never reach the
// terminal raw.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "authhost_support.h"

namespace {

using qelvux::authhost::test::describe;
using qelvux::authhost::test::Result;
using qelvux::authhost::test::runAuthhost;
using qelvux::authhost::test::scratchPath;
using qelvux::authhost::test::tokenBytes;
using qelvux::authhost::test::writeFile;

// These tests run authhost as a child process on scratch files and judge it by exit code and
// printed text. Exit code 2 stands for a refused command line, 4 for a token that cannot be read,
// 5 for one that is malformed and 0 for success. Most start from the same 31-byte token, so the
// offsets and lengths expected in the output follow from its user ID and password. Checks that a
// text is absent stand beside checks of the exit code or of a message, so a program that printed
// nothing would not pass.
TEST(DecodeRefusals, OptionsOfARunHaveNoMeaningWithDecode) {
    std::string token = scratchPath("token.bin");
    writeFile(token, tokenBytes(0, "hunter2", "alice"));
    const std::vector<std::vector<std::string>> rows = {
        {"--plugin", "lib.so"},        {"--password-file", "pw.txt"},
        {"--access-token-file", "at"}, {"--api-key-file", "key"},
        {"--target", "svc"},           {"--allow-empty-secret"},
        {"--user", "alice"},           {"--mutual"},
        {"--out", "copy.bin"},         {"--plugin=lib.so"},
    };
    for (const std::vector<std::string> &row : rows) {
        std::vector<std::string> args = {"decode", token};
        args.insert(args.end(), row.begin(), row.end());
        Result result = runAuthhost(args);
        // The message must name the option without its value: "--plugin=lib.so" is cut at index 8
        // to "--plugin". Without an equals sign, find gives npos and substr keeps the whole
        // option.
        std::string name = row[0].substr(0, row[0].find('='));
        EXPECT_EQ(result.exitCode, 2) << name << "\n" << describe(result);
        EXPECT_NE(result.err.find("authhost: " + name + " has no meaning with decode"),
                  std::string::npos)
            << describe(result);
        EXPECT_EQ(result.out, "") << name;
    }
}

TEST(DecodeRefusals, QuietInEitherSpellingDecodesSilently) {
    std::string token = scratchPath("token.bin");
    writeFile(token, tokenBytes(0, "hunter2", "alice"));
    std::string broken = scratchPath("broken.bin");
    // The first 20 of the 31 bytes end before the user ID, which starts at offset 23, so the token
    // is cut short and the exit code must be 5.
    writeFile(broken, tokenBytes(0, "hunter2", "alice").substr(0, 20));
    for (const char *quiet : {"--quiet", "-q"}) {
        Result good = runAuthhost({"decode", token, quiet});
        EXPECT_EQ(good.exitCode, 0) << quiet << "\n" << describe(good);
        // Joining both streams checks in one step that neither got a byte. For the broken token
        // only standard output has to stay empty.
        EXPECT_EQ(good.out + good.err, "") << quiet;
        Result bad = runAuthhost({"decode", broken, quiet});
        EXPECT_EQ(bad.exitCode, 5) << quiet << "\n" << describe(bad);
        EXPECT_EQ(bad.out, "") << quiet;
    }
}

TEST(DecodeRefusals, TheClosingLineNamesTheKindAndLength) {
    std::string token = scratchPath("token.bin");
    writeFile(token, tokenBytes(0, "hunter2", "alice"));
    Result result = runAuthhost({"decode", token});
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    const std::string closing =
        "\nresult      the token is well-formed: user ID and password, 31 bytes (exit 0)\n";
    // This has to stop the test when the output is too short: the unsigned subtraction below would
    // wrap around and substr would throw.
    ASSERT_GE(result.out.size(), closing.size());
    EXPECT_EQ(result.out.substr(result.out.size() - closing.size()), closing) << result.out;
    // rfind with position 0 can match only at the start, so the file line must come first.
    EXPECT_EQ(result.out.rfind("file        " + token + "\n", 0), 0u) << result.out;
    // The numbers fit together: the user ID's 5 bytes from offset 23 end at 28, and the 3 closing
    // zero bytes from there end at 31, the length in the closing line.
    for (const char *line : {"  user ID   5 bytes at offset 23: \"alice\"\n",
                             "  closing   3 zero bytes at offset 28\n"}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
    }
}

// With standard input closed the file gets descriptor 0, a descriptor like any other.
TEST(DecodeRefusals, ReadsAFileWithStandardInputClosed) {
    std::string token = scratchPath("token.bin");
    writeFile(token, tokenBytes(0, "hunter2", "alice"));
    // The shell takes the program as $0 and the token as $1, so neither path needs quoting inside
    // the script. exec replaces the shell, so the exit code is authhost's own.
    Result result = qelvux::test::process_runner::run(
        "/bin/sh",
        {"-c", "exec \"$0\" decode \"$1\" <&-", qelvux::authhost::test::authhostPath(), token}, "");
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_NE(result.out.find("the token is well-formed"), std::string::npos) << describe(result);
}

TEST(DecodeRefusals, HelpAndVersionStillAnswerWithDecode) {
    std::string token = scratchPath("token.bin");
    writeFile(token, tokenBytes(0, "hunter2", "alice"));
    for (const char *option : {"--help", "-h", "--version", "-V"}) {
        Result result = runAuthhost({"decode", token, option});
        EXPECT_EQ(result.exitCode, 0) << option << "\n" << describe(result);
        // "-h" has its h at index 1 and "--help" at index 2. For "-V" index 2 is the terminating
        // null, so the read stays within the string.
        bool help = option[1] == 'h' || option[2] == 'h';
        EXPECT_EQ(result.out.rfind(help ? "Usage: authhost " : "authhost ", 0), 0u)
            << option << "\n"
            << describe(result);
        EXPECT_EQ(result.out.find("31 bytes, well-formed"), std::string::npos) << option;
    }
}

// Opening a FIFO for reading normally blocks until a writer comes, and here none does. The folder
// gets the same message and exit code, so the refusal depends on the file's type and not on a
// failed read.
TEST(DecodeRefusals, AFileThatIsNotARegularFileIsRefusedWithoutWaiting) {
    std::string fifo = scratchPath("token.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string folder = scratchPath("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const std::string &path : {fifo, folder}) {
        auto start = std::chrono::steady_clock::now();
        Result result = runAuthhost({"decode", path});
        auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(result.exitCode, 4) << describe(result);
        EXPECT_NE(
            result.err.find("authhost: cannot read the token: " + path + ": not a regular file\n"),
            std::string::npos)
            << describe(result);
        // The guard of the process runner would end a wait long before; this says why.
        EXPECT_LT(waited, std::chrono::seconds(5)) << path;
    }
}

// The name holds an escape sequence that clears the screen, and a newline. The missing file has to
// be tried first, since the second pass creates it: exit code 4 becomes 5 because "short" is no
// token. Both passes must show the name escaped and quoted on standard output. Only the escape
// byte is searched for raw, as newlines also end ordinary lines.
TEST(DecodeRefusals, FileNamesAreQuotedWhereTheyCouldMoveTheCursor) {
    std::string name = scratchPath("a\x1b[2Jb\n.bin");
    for (bool exists : {false, true}) {
        if (exists) {
            writeFile(name, "short");
        }
        Result result = runAuthhost({"decode", name});
        EXPECT_EQ(result.exitCode, exists ? 5 : 4) << describe(result);
        EXPECT_EQ((result.out + result.err).find('\x1b'), std::string::npos) << describe(result);
        EXPECT_NE(result.out.find("a\\x1b[2Jb\\n.bin\"\n"), std::string::npos) << result.out;
    }
}

// A mistyped option may carry a real password after its equals sign, so the refusal must leave the
// value out of both streams. The rows cover one, two and three dashes. The last check makes sure
// that something was still reported.
TEST(DecodeRefusals, AValueAfterAnUnknownOptionIsNeverEchoed) {
    for (const char *argument : {"---password=hunter2", "-x=hunter2", "-p=hunter2",
                                 "--passwd=hunter2", "--nope=hunter2"}) {
        Result result = runAuthhost({argument, "decode", "-"});
        EXPECT_EQ(result.exitCode, 2) << argument << "\n" << describe(result);
        EXPECT_EQ((result.out + result.err).find("hunter2"), std::string::npos) << argument << "\n"
                                                                                << describe(result);
        EXPECT_NE(result.err.find("authhost: "), std::string::npos) << describe(result);
    }
}

}  // namespace
