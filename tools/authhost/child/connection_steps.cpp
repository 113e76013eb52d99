// SPDX-License-Identifier: Apache-2.0
// connection_steps.cpp - the calls through the loader and the table, each announced before it is
// made and recorded as a step with its codes, texts and log lines once it returns: whatever
// the library does to this process in between, what came before is already delivered.
#include <algorithm>

#include "child/connection.h"
#include "child/log_capture.h"

namespace qelvux::authhost {

using qelvux::host::ErrorText;

// The text goes both into the step's hint field and among its notes, so a second hint replaces the
// field but leaves both texts in the notes.
void addHint(Step *step, const std::string &hint) {
    step->hint = hint;
    step->notes.push_back(hint);
}

// An empty string from the capture means there is nothing to tell. The run asks before the unload
// and finish asks again, so a call logged while the library unloads is still looked at.
void Connection::reportStrayLogs() {
    std::string fault = takeStrayLogFault();
    if (!fault.empty()) {
        sendText(WireTag::kFault, fault);
    }
}

// The done record goes last, after any stray-log fault, so a reader that has it has everything.
void Connection::finish(OM_uint32 finalMajor) {
    reportStrayLogs();
    SecretBytes record;
    encodeDone(finalMajor, &record);
    deliver(record);
}

// The capture opens before the record goes out, and the record goes out before the call is made.
// If the call never returns, this name is the last thing delivered. Each begin is closed by one
// endCallLog, here in returnedStep or displayStatus.
void Connection::begin(const char *call) {
    beginCallLog();
    sendText(WireTag::kBegin, call);
}

// The step of the call that has returned, with what it logged.
Step Connection::returnedStep(const char *operation, const std::string &what, StepKind kind,
                              bool failed) {
    Step step;
    step.operation = operation;
    step.what = what;
    step.kind = kind;
    step.failed = failed;
    size_t dropped = 0;
    // Closes the capture that begin opened. It has to happen before the next begin, or the lines
    // of this call would mix with those of the calls that fetch its status texts.
    step.log = endCallLog(&dropped);
    for (const LogLine &line : step.log) {
        // The sign is tested before the cast, since -1 as a size_t is a huge number. A length of
        // 12 with 10 characters of text gives the note "12, is not its 10 characters".
        if (line.length < 0 || static_cast<size_t>(line.length) != line.text.size()) {
            step.notes.push_back("a log line's length, " + std::to_string(line.length) +
                                 ", is not its " + std::to_string(line.text.size()) +
                                 " characters");
        }
    }
    if (dropped > 0) {
        step.notes.push_back(std::to_string(dropped) + " more log lines not kept");
    }
    return step;
}

Step Connection::pluginStep(const char *operation, const std::string &what, int32_t code,
                            const ErrorText &error) {
    Step step = returnedStep(operation, what, StepKind::kPluginCode, code != PLUGIN_OK);
    step.code = code;
    // A null text leaves hasErrorText false, which keeps "no text given" apart from a text that is
    // empty.
    if (error.text != nullptr) {
        step.hasErrorText = true;
        step.errorText = boundedText(error.text, error.length);
        step.errorTextLength = error.length;
        if (error.length < 0 || static_cast<size_t>(error.length) != step.errorText.size()) {
            step.notes.push_back("the error text's length, " + std::to_string(error.length) +
                                 ", is not its " + std::to_string(step.errorText.size()) +
                                 " characters");
        }
    }
    return step;
}

// Its own begin and endCallLog pairs drop whatever the two calls log, so the caller must already
// have taken the step's log lines.
StatusText Connection::displayStatus(OM_uint32 status, int32_t type, Step *step) {
    StatusText described;
    described.asked = true;
    OM_uint32 minor = 0;
    OM_uint32 messageContext = 0;
    gss_buffer_desc text = {0, nullptr};
    begin("gss_display_status");
    described.displayMajor =
        plugin_.ops.gss_display_status(&minor, status, type, GSS_C_NO_OID, &messageContext, &text);
    endCallLog();
    if (described.displayMajor == GSS_S_COMPLETE && text.value != nullptr) {
        described.delivered = true;
        // The cap is applied while the length is still unsigned; a wild length near the top of the
        // range would otherwise turn negative in the cast to int64_t.
        described.text =
            boundedText(static_cast<const char *>(text.value),
                        static_cast<int64_t>(std::min<uint64_t>(text.length, kMaxLoggedText)));
        // The length counts the terminating zero.
        if (text.length != described.text.size() + 1) {
            step->notes.push_back("a status text's length, " + bytesCount(text.length) +
                                  ", is not its " + std::to_string(described.text.size()) +
                                  " characters and the terminating zero");
        }
    }
    // The release is made whatever the display call returned; the descriptor started out empty, so
    // it has a defined value either way.
    OM_uint32 releaseMinor = 0;
    begin("gss_release_buffer (a status text)");
    plugin_.ops.gss_release_buffer(&releaseMinor, &text);
    endCallLog();
    return described;
}

Step Connection::gssStep(const char *operation, const std::string &what, OM_uint32 major,
                         OM_uint32 minor) {
    Step step = returnedStep(operation, what, StepKind::kGssStatus, isGssError(major));
    step.major = major;
    // A minor still holding the marker is recorded as not written, with 0 in its place, so the
    // marker never passes for a code.
    step.minorWritten = minor != kMinorNotWritten;
    step.minor = step.minorWritten ? minor : 0;
    // A host asks for the texts of what failed; the log lines came first, so they stay apart.
    if (step.failed) {
        step.majorText = displayStatus(major, GSS_C_GSS_CODE, &step);
    }
    // Unlike the major's text, this one is asked for after a success too, as long as the library
    // wrote a minor.
    if (step.minorWritten) {
        step.minorText = displayStatus(minor, GSS_C_MECH_CODE, &step);
    }
    return step;
}

void Connection::sendText(WireTag tag, const std::string &text) {
    SecretBytes record;
    encodeText(tag, text, &record);
    deliver(record);
}

void Connection::sendStep(const Step &step) {
    SecretBytes record;
    encodeStep(step, &record);
    deliver(record);
    // Faults gathered since the last step follow the step's own record, then the list is emptied
    // so that none is sent twice.
    for (const std::string &fault : faults_) {
        sendText(WireTag::kFault, fault);
    }
    faults_.clear();
}

// The first refusal by the sink is final: delivered_ stays false and later records are dropped
// without another try.
void Connection::deliver(const SecretBytes &record) {
    if (delivered_ && !sink_.deliver(sink_.context, record)) {
        delivered_ = false;
    }
}

}  // namespace qelvux::authhost
