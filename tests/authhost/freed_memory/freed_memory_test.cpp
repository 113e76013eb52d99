// SPDX-License-Identifier: Apache-2.0
// freed_memory_test.cpp - authhost run with the scanner preloaded: no block it frees, and no
// part of the stack it leaves behind, may still hold the secret, for every credential kind, in
// every output mode, at the prompt and in decode.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "authhost_support.h"

namespace {

using qelvux::authhost::test::describe;
using qelvux::authhost::test::readFile;
using qelvux::authhost::test::Result;
using qelvux::authhost::test::scratchPath;
using qelvux::authhost::test::writeFile;

const char kSecret[] = "Freed-Scan-Secret-7Q2x";

// Runs program under the scanner; the findings come back in *findings.
Result scanned(const std::string &program, const std::vector<std::string> &args,
               const std::string &input, std::string *findings) {
    std::string report = scratchPath("findings.txt");
    std::vector<std::string> all = {std::string("LD_PRELOAD=") + FREED_MEMORY_SCANNER,
                                    std::string("FREED_SCAN_SECRET=") + kSecret,
                                    "FREED_SCAN_REPORT=" + report, program};
    all.insert(all.end(), args.begin(), args.end());
    Result result = qelvux::test::process_runner::run("/usr/bin/env", all, input);
    *findings = readFile(report);
    return result;
}

// The scanner is worth only what it sees: each kind of leftover it is meant to find, and at
// which scan points. What a call leaves on the dead stack counts wherever it is seen first: at
// exit, or, where a runtime's exit handler frees first (gcc's coverage data), at that free. A
// finding anywhere else would mean the program left more than the row is about, and could
// hide a scanner that misses this leftover.
TEST(FreedMemoryScanner, FindsTheSecretLeftInFreedMemoryAndOnTheStack) {
    const std::vector<std::string> deadStack = {"the stack below the exit",
                                                "the stack below a call of free",
                                                "the stack below a call of fputc"};
    struct Row {
        const char *mode;
        std::vector<std::string> points;
    } const rows[] = {
        {"free", {"a freed block"}},
        {"realloc", {"a freed block"}},
        {"stack", deadStack},
        // A small buffer right below the caller's frame, where the scan's own calls would go.
        {"stack, then free", {"the stack below a call of free"}},
        {"stack, then fputc", {"the stack below a call of fputc"}},
        {"static", {"memory still held at exit"}},
        {"wiped", {}},
    };
    for (const Row &row : rows) {
        std::string findings;
        Result result = scanned(LEAKY_PROGRAM, {row.mode}, kSecret, &findings);
        ASSERT_EQ(result.exitCode, 0) << row.mode << "\n" << describe(result);
        if (row.points.empty()) {
            EXPECT_EQ(findings, "") << row.mode;
            continue;
        }
        EXPECT_NE(findings, "") << row.mode << ": not seen";
        std::istringstream lines(findings);
        for (std::string line; std::getline(lines, line);) {
            bool expected = false;
            for (const std::string &point : row.points) {
                expected = expected || line == point + " holds the secret raw";
            }
            EXPECT_TRUE(expected) << row.mode << ": " << line;
        }
    }
}

struct Kind {
    const char *name;
    std::vector<std::string> args;  // with the secret's file as "FILE"
    bool fromStandardInput;
};

std::vector<Kind> kinds() {
    return {
        {"password", {"--user", "alice"}, true},
        {"password file", {"--user", "alice", "--password-file", "FILE"}, false},
        {"access token", {"--access-token-file", "FILE"}, false},
        {"API key", {"--api-key-file", "FILE"}, false},
    };
}

TEST(FreedMemory, NoRunLeavesTheSecretBehind) {
    const std::vector<std::vector<std::string>> modes = {
        {},
        {"--reveal-secret"},
        {"--json"},
        {"--json", "--reveal-secret"},
        {"--out", "OUT"},
        {"--out", "-"},
        {"-q"},
    };
    for (const Kind &kind : kinds()) {
        for (const std::vector<std::string> &mode : modes) {
            std::string secretFile = scratchPath("secret.txt");
            writeFile(secretFile, std::string(kSecret) + "\n");
            std::string out = scratchPath("token.bin");
            std::vector<std::string> args;
            std::string label = kind.name;
            for (const std::vector<std::string> *part : {&kind.args, &mode}) {
                for (const std::string &arg : *part) {
                    args.push_back(arg == "FILE" ? secretFile : arg == "OUT" ? out : arg);
                    label += " " + arg;
                }
            }
            std::string findings;
            Result result =
                scanned(qelvux::authhost::test::authhostPath(), args,
                        kind.fromStandardInput ? std::string(kSecret) + "\n" : "", &findings);
            ASSERT_EQ(result.exitCode, 0) << label << "\n" << describe(result);
            EXPECT_EQ(findings, "") << label;
            bool revealed = std::find(mode.begin(), mode.end(), "--reveal-secret") != mode.end();
            bool hex = std::find(mode.begin(), mode.end(), "--json") != mode.end();
            if (revealed) {
                // The scanner's search would find it in what was printed: the run did show it.
                std::string shown = hex ? qelvux::authhost::test::toHex(kSecret) : kSecret;
                EXPECT_NE(result.out.find(shown), std::string::npos) << label << "\n" << result.out;
            }
        }
    }
}

TEST(FreedMemory, ThePromptLeavesNoSecretBehind) {
    struct Row {
        std::vector<std::string> args;
        const char *prompt;
    } const rows[] = {
        {{"--user", "alice"}, "Password for alice: "},
        {{"--user", "alice", "--reveal-secret"}, "Password for alice: "},
        {{"--access-token-file", "-", "--json", "--reveal-secret"}, "Access token: "},
        {{"--api-key-file", "-"}, "API key: "},
    };
    for (const Row &row : rows) {
        std::string report = scratchPath("findings.txt");
        std::vector<std::string> all = {std::string("LD_PRELOAD=") + FREED_MEMORY_SCANNER,
                                        std::string("FREED_SCAN_SECRET=") + kSecret,
                                        "FREED_SCAN_REPORT=" + report,
                                        qelvux::authhost::test::authhostPath()};
        all.insert(all.end(), row.args.begin(), row.args.end());
        Result result = qelvux::test::process_runner::runOnTerminal(
            "/usr/bin/env", all, {{row.prompt, std::string(kSecret) + "\r"}});
        ASSERT_EQ(result.exitCode, 0) << row.prompt << "\n" << describe(result);
        EXPECT_EQ(readFile(report), "") << row.prompt;
    }
}

TEST(FreedMemory, DecodeLeavesNoSecretBehind) {
    std::string token = scratchPath("token.bin");
    writeFile(token, qelvux::authhost::test::tokenBytes(0, kSecret, "alice"));
    const std::vector<std::vector<std::string>> modes = {
        {}, {"--reveal-secret"}, {"--json"}, {"--json", "--reveal-secret"}};
    for (const std::vector<std::string> &mode : modes) {
        for (bool piped : {false, true}) {
            std::vector<std::string> args = {"decode", piped ? "-" : token};
            args.insert(args.end(), mode.begin(), mode.end());
            std::string findings;
            Result result = scanned(qelvux::authhost::test::authhostPath(), args,
                                    piped ? readFile(token) : "", &findings);
            ASSERT_EQ(result.exitCode, 0) << args.size() << "\n" << describe(result);
            EXPECT_EQ(findings, "") << (piped ? "piped" : "file") << " " << mode.size();
        }
    }
}

// The dump formats a row at a time: with a secret that fills the last row, the row's buffers
// would hold all of it.
TEST(FreedMemory, TheDumpsRowsLeaveNoSecretBehind) {
    const std::string secret = "Row-Secret12";
    std::string token = scratchPath("token.bin");
    writeFile(token, qelvux::authhost::test::tokenBytes(2, secret, std::string(1, '\0')));
    std::string report = scratchPath("findings.txt");
    Result result = qelvux::test::process_runner::run(
        "/usr/bin/env",
        {std::string("LD_PRELOAD=") + FREED_MEMORY_SCANNER, "FREED_SCAN_SECRET=" + secret,
         "FREED_SCAN_REPORT=" + report, qelvux::authhost::test::authhostPath(), "decode", token,
         "--reveal-secret"},
        "");
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_NE(result.out.find("|" + secret + "....|"), std::string::npos) << result.out;
    EXPECT_EQ(readFile(report), "");
}

}  // namespace
