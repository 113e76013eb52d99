// SPDX-License-Identifier: Apache-2.0
// line_reader_test.cpp - the prompt's line loop over scripted reads: where it stops, what it
// keeps, and that a failure leaves no partial line.
#include <gtest/gtest.h>

#include <string>

#include "platform/line_reader.h"

namespace {

using qelvux::authhost::ByteRead;
using qelvux::authhost::PromptFailure;
using qelvux::authhost::PromptProblem;

// What a failure holds before the loop: a line read leaves it so.
const PromptFailure kUntouched = {PromptProblem::kNotUnicode, "untouched"};

// The reads the loop gets: a byte each, then "E" an error, "0" end of input.
std::string g_script;
size_t g_at = 0;

ByteRead scripted(char *c, PromptFailure *failure) {
    if (g_at >= g_script.size()) {
        return ByteRead::kEnd;
    }
    char next = g_script[g_at++];
    if (next == 'E') {
        *failure = {PromptProblem::kReadFailed, "scripted error"};
        return ByteRead::kError;
    }
    if (next == '0') {
        return ByteRead::kEnd;
    }
    *c = next;
    return ByteRead::kByte;
}

TEST(LineReader, StopsWhereTheLineOrTheInputEnds) {
    struct Row {
        const char *script;
        bool ok;
        const char *line;
        size_t consumed;
        PromptProblem problem;
        std::string system;
    } const rows[] = {
        {"pw\nrest", true, "pw", 3, kUntouched.problem, kUntouched.system},
        {"pw\r\n", true, "pw", 4, kUntouched.problem, kUntouched.system},
        {"a\rb\r\n", true, "a\rb", 5, kUntouched.problem, kUntouched.system},
        {"pw0more", true, "pw", 3, kUntouched.problem, kUntouched.system},
        {"\n", true, "", 1, kUntouched.problem, kUntouched.system},
        {"0", false, "", 1, PromptProblem::kNoInput, ""},
        {"pwEmore\n", false, "", 3, PromptProblem::kReadFailed, "scripted error"},
        {"E\n", false, "", 1, PromptProblem::kReadFailed, "scripted error"},
    };
    for (const Row &row : rows) {
        g_script = row.script;
        g_at = 0;
        qelvux::authhost::SecretBytes line;
        PromptFailure failure = kUntouched;
        EXPECT_EQ(qelvux::authhost::readSecretLine(scripted, &line, &failure), row.ok)
            << row.script;
        EXPECT_EQ(std::string(line.chars(), line.size()), row.line) << row.script;
        EXPECT_EQ(g_at, row.consumed) << row.script << ": read no further than needed";
        EXPECT_EQ(failure.problem, row.problem) << row.script;
        EXPECT_EQ(failure.system, row.system) << row.script;
    }
}

}  // namespace
