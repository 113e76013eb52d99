// SPDX-License-Identifier: Apache-2.0
// text_output_test.cpp - the report keeps the library's texts raw; each renderer makes them safe
// its own way: the text report quotes them, JSON escapes them. And a streamed report prints each
// part once.
#include <gtest/gtest.h>
#include <stdio.h>

#include <nlohmann/json.hpp>
#include <string>

#include "output/json_output.h"
#include "output/text_output.h"

namespace {

using namespace qelvux::authhost;

std::string readBack(FILE *out) {
    std::string text;
    rewind(out);
    for (int c = fgetc(out); c != EOF; c = fgetc(out)) {
        text += static_cast<char>(c);
    }
    EXPECT_EQ(fclose(out), 0);
    return text;
}

std::string printed(void (*print)(FILE *, const RunReport &, bool), const RunReport &report) {
    FILE *out = tmpfile();
    if (out == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return "";
    }
    print(out, report, false);
    return readBack(out);
}

// A report whose every text from the library's process would move a terminal's cursor.
RunReport hostileReport() {
    RunReport report;
    Step step;
    step.operation = "op\x1b[2J";
    step.what = "user {} (2 bytes)";
    step.named = "a\x1b";
    step.failed = true;
    step.code = PLUGIN_ERR_USERID;
    step.hasErrorText = true;
    step.errorText = "bad\x1b[31m";
    step.log = {{1, "log\x1b]0;", 7}};
    step.notes = {"note\x07"};
    step.hint = "note\x07";
    report.steps = {step};
    report.faults = {"fault\x1b[2J"};
    report.currentCall = "call\x1b]0;";
    report.connectionStarted = true;
    report.processEnd = ProcessEnd::kExited;
    report.processValue = 3;
    report.result = Outcome::kLibraryFailed;
    report.message = "said by the verdict";
    return report;
}

TEST(Renderers, TheTextReportQuotesEveryTextOfTheLibrary) {
    std::string text = printed(printRunText, hostileReport());
    EXPECT_EQ(text.find_first_of("\x1b\x07"), std::string::npos) << text;
    for (const char *shown :
         {" \"op\\x1b[2J\" ", "call:       user \"a\\x1b\" (2 bytes)\n",
          "error text: \"bad\\x1b[31m\", length 0\n",
          "log:        level 1, length 7: \"log\\x1b]0;\"\n", "note:       \"note\\x07\"\n",
          "fault       \"fault\\x1b[2J\"\n", "during \"call\\x1b]0;\"\n"}) {
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
    }
}

TEST(Renderers, JsonEscapesTheSameTextsRaw) {
    std::string text = printed(printRunJson, hostileReport());
    EXPECT_EQ(text.find_first_of("\x1b\x07"), std::string::npos) << text;
    nlohmann::json report = nlohmann::json::parse(text);
    const nlohmann::json &step = report["steps"][0];
    EXPECT_EQ(step["operation"], "op\x1b[2J");
    EXPECT_EQ(step["call"], "user \"a\x1b\" (2 bytes)");
    EXPECT_EQ(step["errorText"], "bad\x1b[31m");
    EXPECT_EQ(step["log"][0]["text"], "log\x1b]0;");
    EXPECT_EQ(step["notes"][0], "note\x07");
    EXPECT_EQ(report["faults"][0], "fault\x1b[2J");
    EXPECT_EQ(report["process"]["lastCall"], "call\x1b]0;");
}

size_t count(const std::string &text, const std::string &part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

// The header and each step go out once, whether streamed as they come or printed at the end.
TEST(Renderers, AStreamedReportPrintsEachPartOnce) {
    RunReport report = hostileReport();
    FILE *out = tmpfile();
    ASSERT_NE(out, nullptr);
    printRunProgress(out, &report);
    report.steps.push_back(report.steps[0]);
    printRunProgress(out, &report);
    printRunProgress(out, &report);
    report.steps.push_back(report.steps[0]);
    printRunText(out, report, false);
    // Printed whole, the report starts over.
    printRunText(out, report, false);
    std::string text = readBack(out);
    EXPECT_EQ(count(text, "plug-in     "), 2u) << text;
    EXPECT_EQ(count(text, "call:  "), 6u) << text;
    EXPECT_EQ(count(text, "\n 3 \"op"), 2u) << text;
}

}  // namespace
