// SPDX-License-Identifier: Apache-2.0
// run_outcome_test.cpp - the verdict's one line for people quotes every text of the library in
// it, as the text report does: the report keeps them raw.
#include <gtest/gtest.h>

#include <string>

#include "run/run_outcome.h"

namespace {

using namespace qelvux::authhost;

TEST(Verdict, QuotesTheLibrarysTextsInItsMessage) {
    const struct {
        const char *name;
        void (*setUp)(RunReport *report);
        Outcome result;
        std::string message;
    } rows[] = {
        {"load failure",
         [](RunReport *report) {
             report->loadFailed = true;
             report->loadFailure = "cannot load\x1b[31m";
         },
         Outcome::kLoadFailed, "\"cannot load\\x1b[31m\""},
        {"fault", [](RunReport *report) { report->faults = {"fault\x1b[2J"}; },
         Outcome::kLibraryFailed, "the library broke the host's contract: \"fault\\x1b[2J\""},
        {"refused step",
         [](RunReport *report) {
             Step step;
             step.failed = step.hasErrorText = true;
             step.code = PLUGIN_ERR_USERID;
             step.hint = "hint\x9b";
             step.log = {{1, "log\x1b]0;", 7}};
             step.operation = "op\x1b";
             step.errorText = "bad\x07";
             report->steps = {step};
         },
         Outcome::kRefused,
         "\"op\\x1b\" refused: PLUGIN_ERR_USERID (-2): \"bad\\x07\"; log: \"log\\x1b]0;\"; "
         "\"hint\\x9b\""},
        {"hung call",
         [](RunReport *report) {
             report->connectionDone = false;
             report->processEnd = ProcessEnd::kTimedOut;
             report->timeoutSeconds = 5;
             report->currentCall = "call\x1b";
         },
         Outcome::kLibraryFailed,
         "the library did not finish within 5 s; it hung during \"call\\x1b\", and its process "
         "was ended"},
    };
    for (const auto &row : rows) {
        // A run the library's process saw through to its end, in authhost's own process.
        RunReport report;
        report.connectionDone = true;
        row.setUp(&report);
        judgeRun(&report);
        EXPECT_EQ(report.result, row.result) << row.name;
        EXPECT_EQ(report.message, row.message) << row.name;
    }
}

}  // namespace
