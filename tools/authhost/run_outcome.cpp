// SPDX-License-Identifier: Apache-2.0
// run_outcome.cpp - the first failed step decides; then the exchange, then the token's format.
#include "run_outcome.h"

#include <stdio.h>

#include "status_names.h"

namespace qelvux::authhost {
namespace {

// Turns the recorded steps of a connection into one outcome and one message. judgeRun lets the
// first failed step decide; only without one does it look at the final major status, and after
// that at the token's layout, so the earliest cause is the one named. stepStatus words that step
// by its kind: a plug-in code in decimal, or a major status in hex with the minor added when the
// call wrote one.
std::string stepStatus(const Step &step) {
    if (step.kind == StepKind::kPluginCode) {
        std::string status =
            std::string(pluginCodeName(step.code)) + " (" + std::to_string(step.code) + ")";
        return step.hasErrorText ? status + ": " + step.errorText : status;
    }
    char value[16];
    snprintf(value, sizeof value, "0x%08x", step.major);
    std::string status = std::string(majorStatusName(step.major)) + " (" + value + ")";
    if (step.minorWritten) {
        status += ", minor " + std::to_string(step.minor) + " " + minorStatusName(step.minor);
    }
    return status;
}

}  // namespace

void judgeRun(RunReport *report, OM_uint32 finalMajor) {
    for (const Step &step : report->steps) {
        if (step.failed) {
            report->result = Outcome::kRefused;
            report->message = step.operation + " refused: " + stepStatus(step);
            // Only the last line logged during this step is quoted; back() on an empty log would
            // be undefined.
            if (!step.log.empty()) {
                report->message += "; log: " + step.log.back().text;
            }
            if (!step.hint.empty()) {
                report->message += "; " + step.hint;
            }
            return;
        }
    }
    // No step failed, yet a status such as GSS_S_CONTINUE_NEEDED still means an unfinished
    // exchange.
    if (finalMajor != GSS_S_COMPLETE) {
        report->result = Outcome::kRefused;
        report->message = "the context was not established";
        return;
    }
    if (report->hasToken) {
        TokenLayout layout = decodeToken(report->token.data(), report->token.size());
        if (!layout.wellFormed) {
            report->result = Outcome::kMalformed;
            report->message = "the plug-in made a malformed token: " + layout.problem;
            return;
        }
    }
    size_t size = report->token.size();
    report->result = Outcome::kSuccess;
    report->message = "the context is established; the token has " + std::to_string(size) +
                      (size == 1 ? " byte" : " bytes");
}

}  // namespace qelvux::authhost
