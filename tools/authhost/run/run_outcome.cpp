// SPDX-License-Identifier: Apache-2.0
// run_outcome.cpp - the library's process first (what was not seen to finish cannot pass),
// then its faults, then the first failed step, then the exchange and the token's format.
#include "run/run_outcome.h"

#include "model/status_names.h"
#include "output/text_output.h"
#include "output/text_quote.h"

namespace qelvux::authhost {
namespace {

// The step's line in the text report, with what the plug-in said of it.
std::string stepStatus(const Step &step) {
    if (step.kind == StepKind::kPluginCode) {
        std::string status = pluginCodeText(step.code);
        return step.hasErrorText ? status + ": " + printableOrQuoted(step.errorText) : status;
    }
    std::string status = majorStatusText(step.major);
    if (step.minorWritten) {
        status += ", minor " + std::to_string(step.minor) + " " + minorStatusName(step.minor);
    }
    return status;
}

void fail(RunReport *report, Outcome outcome, const std::string &message) {
    report->result = outcome;
    report->message = message;
}

// A watched run that claims success must show it: the entry point first, a completed
// gss_init_sec_context, TerminatePlugin last, and a token. A lone "done" shows nothing.
bool wholeSequenceSeen(const RunReport &report) {
    const std::vector<Step> &steps = report.steps;
    if (steps.empty() || steps.front().operation != "kvrsecClientAuthPluginInit" ||
        steps.back().operation != "TerminatePlugin" || !report.hasToken) {
        return false;
    }
    for (const Step &step : steps) {
        if (step.operation == "gss_init_sec_context" && step.major == GSS_S_COMPLETE) {
            return true;
        }
    }
    return false;
}

// False, with the verdict set, when the process did not do all it was there for.
bool judgeProcess(RunReport *report) {
    if (report->processEnd == ProcessEnd::kNotStarted) {
        fail(report, Outcome::kLoadFailed,
             "cannot start a process for the library: " + report->processError);
        return false;
    }
    // Nothing is known of how it ended, so nothing is said of the library.
    if (!report->watchError.empty()) {
        fail(report, Outcome::kLoadFailed,
             "cannot watch the library's process to its end: " + report->watchError);
        return false;
    }
    std::string where = report->currentCall.empty()
                            ? "before its first call"
                            : "during " + printableOrQuoted(report->currentCall);
    if (report->reportCorrupt) {
        fail(report, Outcome::kLibraryFailed,
             "the library's process sent a report that cannot be read, " + where);
        return false;
    }
    bool clean = report->processEnd == ProcessEnd::kNotWatched ||
                 (report->processEnd == ProcessEnd::kExited && report->processValue == 0);
    if (!report->connectionDone) {
        if (report->processEnd == ProcessEnd::kTimedOut) {
            fail(report, Outcome::kLibraryFailed,
                 "the library did not finish within " + std::to_string(report->timeoutSeconds) +
                     " s; it hung " + where + ", and its process was ended");
        } else {
            fail(report, Outcome::kLibraryFailed,
                 "the library's process " + describeProcessEnd(*report) + " " + where +
                     ", before the connection was done");
        }
        return false;
    }
    if (!clean) {
        fail(report, Outcome::kLibraryFailed,
             "the library's process " + describeProcessEnd(*report) + " after the connection");
        return false;
    }
    return true;
}

}  // namespace

void judgeRun(RunReport *report) {
    // A fault seen is named even when the process died afterwards: it is what went wrong first.
    if (!report->faults.empty() && report->processEnd != ProcessEnd::kNotStarted &&
        !report->reportCorrupt) {
        fail(report, Outcome::kLibraryFailed,
             "the library broke the host's contract: " + printableOrQuoted(report->faults.front()));
        return;
    }
    if (!judgeProcess(report)) {
        return;
    }
    if (report->loadFailed) {
        fail(report, Outcome::kLoadFailed, printableOrQuoted(report->loadFailure));
        return;
    }
    for (const Step &step : report->steps) {
        if (step.failed) {
            std::string message =
                printableOrQuoted(step.operation) + " refused: " + stepStatus(step);
            if (!step.log.empty()) {
                message += "; log: " + printableOrQuoted(step.log.back().text);
            }
            if (!step.hint.empty()) {
                message += "; " + printableOrQuoted(step.hint);
            }
            fail(report, Outcome::kRefused, message);
            return;
        }
    }
    if (report->finalMajor != GSS_S_COMPLETE) {
        fail(report, Outcome::kRefused, "the context was not established");
        return;
    }
    if (report->processEnd != ProcessEnd::kNotWatched && !wholeSequenceSeen(*report)) {
        fail(report, Outcome::kLibraryFailed,
             "the library's process said the connection was done, but not every step and the "
             "token were reported");
        return;
    }
    if (report->hasToken) {
        TokenLayout layout = decodeToken(report->token.data(), report->token.size());
        if (!layout.wellFormed) {
            fail(report, Outcome::kMalformed,
                 "the plug-in made a malformed token: " + layout.problem);
            return;
        }
    }
    report->result = Outcome::kSuccess;
    report->message =
        "the context is established; the token has " + bytesCount(report->token.size());
}

}  // namespace qelvux::authhost
