// SPDX-License-Identifier: Apache-2.0
// text_output.cpp - formats the reports; secrets only pass through the hex dump and, when asked
// for, through one quoted line.
#include "output/text_output.h"

#include <string>

#include "model/status_names.h"
#include "output/hex_dump.h"
#include "output/text_quote.h"
#include "platform/platform.h"

namespace qelvux::authhost {
namespace {

const char *const kDetailIndent = "     ";

void detail(FILE *out, const char *label, const std::string &text) {
    fprintf(out, "%s%-11s %s\n", kDetailIndent, label, text.c_str());
}

std::string describeStatusText(const StatusText &described) {
    if (described.delivered) {
        return quoted(described.text);
    }
    return "none: gss_display_status answered " + majorStatusText(described.displayMajor);
}

void printStep(FILE *out, size_t number, const Step &step) {
    std::string status = step.kind == StepKind::kPluginCode ? pluginCodeText(step.code)
                                                            : majorStatusText(step.major);
    fprintf(out, "%2zu %-30s %s%s\n", number, printableOrQuoted(step.operation).c_str(),
            status.c_str(), step.failed ? "  FAILED" : "");
    detail(out, "call:", printableOrQuoted(callWords(step, quotedShort(step.named))));
    if (step.kind == StepKind::kPluginCode) {
        detail(out, "error text:",
               step.hasErrorText
                   ? quoted(step.errorText) + ", length " + std::to_string(step.errorTextLength)
                   : std::string("none"));
    } else {
        if (step.majorText.asked) {
            detail(out, "major text:", describeStatusText(step.majorText));
        }
        // Only gss_init_sec_context sets minor statuses; elsewhere "not set" is noise.
        if (step.minorWritten) {
            detail(out, "minor:",
                   std::to_string(step.minor) + " " + minorStatusName(step.minor) + ", " +
                       describeStatusText(step.minorText));
        } else if (step.operation == "gss_init_sec_context") {
            detail(out, "minor:", "not set by the call");
        }
    }
    for (const LogLine &line : step.log) {
        detail(out, "log:",
               "level " + std::to_string(line.level) + ", length " + std::to_string(line.length) +
                   ": " + quoted(line.text));
    }
    for (const std::string &note : step.notes) {
        detail(out, "note:", printableOrQuoted(note));
    }
}

const char *credentialText(uint32_t kind) {
    const char *text = credentialKindText(kind);
    return text != nullptr ? text : "unknown";
}

void field(FILE *out, const char *label, const std::string &text) {
    fprintf(out, "  %-9s %s\n", label, text.c_str());
}

void printToken(FILE *out, const SecretBytes &token, const TokenLayout &layout, bool revealSecret) {
    fprintf(out, "token       %s, %s\n", bytesCount(layout.size).c_str(),
            layout.wellFormed ? "well-formed" : ("MALFORMED: " + layout.problem).c_str());
    if (layout.hasHeader) {
        field(out, "version", std::to_string(layout.version));
        field(out, "kind", std::to_string(layout.kind) + ", " + credentialText(layout.kind));
    }
    if (layout.wellFormed) {
        const char *chars = token.chars();
        std::string secret =
            bytesCount(layout.secretLength) + " at offset " + std::to_string(layout.secret.begin);
        if (revealSecret) {
            fprintf(out, "  %-9s %s: ", "secret", secret.c_str());
            writeQuotedShort(out, chars + layout.secret.begin, layout.secretLength);
            fputc('\n', out);
        } else {
            field(out, "secret", secret + ", masked (--reveal-secret shows them)");
        }
        field(out, "user ID",
              bytesCount(layout.useridLength) + " at offset " +
                  std::to_string(layout.userid.begin) + ": " +
                  quotedShort(chars + layout.userid.begin, layout.useridLength));
        field(out, "closing", "3 zero bytes at offset " + std::to_string(layout.closing.begin));
    } else if (layout.hasHeader) {
        field(out, "secret", std::to_string(layout.secretLength) + " bytes, says the header");
        field(out, "user ID", std::to_string(layout.useridLength) + " bytes, says the header");
        if (!revealSecret) {
            fprintf(out,
                    "  every byte after the header is masked: its lengths cannot be trusted\n");
        }
    }
    ByteRange masked = revealSecret ? ByteRange{} : secretBytesToMask(layout);
    writeHexDump(out, token.data(), token.size(), masked);
}

void printRunHeader(FILE *out, const RunReport &report) {
    if (report.demo) {
        fprintf(
            out,
            "demo: no credential given, so a sample one is used: user \"%s\" and a fake\n"
            "      password. Give --user, --access-token-file or --api-key-file for your own.\n\n",
            report.credential.user.c_str());
    }
    fprintf(out, "plug-in     %s\n", printableOrQuoted(report.pluginPath).c_str());
    if (report.pluginInspected) {
        const LibraryImage &image = report.pluginFile.image;
        fprintf(out, "            %s, sha256 %s\n", bytesCount(report.pluginFile.size).c_str(),
                report.pluginFile.sha256.c_str());
        fprintf(
            out, "            %s, %s\n", image.description.c_str(),
            image.hasVersionMark ? ("version " + image.versionMark).c_str() : "no version mark");
    }
    const CredentialSummary &credential = report.credential;
    std::string credentialLine = credentialText(credential.kind);
    if (credential.kind == CRED_KIND_USERID_PASSWORD) {
        credentialLine += ": user " + quotedShort(credential.user) + ", password";
    }
    // What was read, once it was read: a failed read has no length to show.
    if (credential.read) {
        credentialLine += (credential.kind == CRED_KIND_USERID_PASSWORD ? " " : ": ") +
                          bytesCount(credential.secretLength) + " from " +
                          printableOrQuoted(credential.source);
    } else {
        credentialLine += " from " + printableOrQuoted(credential.source) + ": not read";
    }
    fprintf(out, "credential  %s\n", credentialLine.c_str());
    if (report.hasTarget) {
        fprintf(out, "target      %s\n", quotedShort(report.target).c_str());
    } else {
        fprintf(out, "target      none: the plug-in takes its own name, \"QELVUXauth\"\n");
    }
    fprintf(out, "exchange    %s\n",
            report.mutual ? "mutual: two gss_init_sec_context calls"
                          : "one gss_init_sec_context call (--mutual asks for two)");
    fputc('\n', out);
}

void printRemainingSteps(FILE *out, const RunReport &report, size_t from) {
    for (size_t i = from; i < report.steps.size(); ++i) {
        printStep(out, i + 1, report.steps[i]);
    }
}

void printCaptured(FILE *out, const char *stream, const CapturedOutput &captured) {
    if (captured.total == 0) {
        return;
    }
    fprintf(out, "library     wrote %s to its %s: %s\n", bytesCount(captured.total).c_str(), stream,
            quoted(captured.bytes).c_str());
}

// What the watched process showed besides the steps.
void printProcessFacts(FILE *out, const RunReport &report) {
    bool any = false;
    for (const OtherModule &module : report.otherModules) {
        any = true;
        std::string facts = module.hashed ? bytesCount(module.size) + ", sha256 " + module.sha256
                                          : std::string("cannot be read");
        fprintf(out, "also loaded %s (%s)\n", printableOrQuoted(module.path).c_str(),
                facts.c_str());
    }
    for (const std::string &fault : report.faults) {
        any = true;
        fprintf(out, "fault       %s\n", printableOrQuoted(fault).c_str());
    }
    if (report.faultsNotKept > 0) {
        fprintf(out, "fault       and %zu more, not kept\n", report.faultsNotKept);
    }
    if (!report.isolation.empty()) {
        any = true;
        fprintf(out, "isolation   %s\n", report.isolation.c_str());
    }
    if (!report.notIsolated.empty()) {
        fprintf(out, "isolation   not isolated from authhost: %s\n", report.notIsolated.c_str());
    }
    if (report.endedProcesses > 0) {
        fprintf(out, "ended       %d process%s the library started and left running\n",
                report.endedProcesses, report.endedProcesses == 1 ? "" : "es");
    }
    printCaptured(out, "standard output", report.libraryOut);
    printCaptured(out, "standard error", report.libraryErr);
    any = any || report.libraryOut.total > 0 || report.libraryErr.total > 0;
    if (report.connectionStarted && !report.connectionDone &&
        report.result == Outcome::kLibraryFailed) {
        any = true;
        fprintf(out, "process     %s, %s\n", describeProcessEnd(report).c_str(),
                report.currentCall.empty()
                    ? "before its first call"
                    : ("during " + printableOrQuoted(report.currentCall)).c_str());
    }
    if (any) {
        fputc('\n', out);
    }
}

// How much of a run's text report went out while its connection ran: the renderer's to know,
// not the report's. One run streams at a time; printing it whole ends its stream.
const RunReport *g_streaming = nullptr;
size_t g_stepsPrinted = 0;

}  // namespace

std::string describeProcessEnd(const RunReport &report) {
    switch (report.processEnd) {
        case ProcessEnd::kExited:
            return "ended with exit status " + std::to_string(report.processValue);
        case ProcessEnd::kSignalled:
            return "was killed by " + signalDescription(report.processValue);
        case ProcessEnd::kTimedOut:
            return "was ended after " + std::to_string(report.timeoutSeconds) + " s";
        case ProcessEnd::kNotStarted:
            return "could not be started";
        case ProcessEnd::kNotWatched:
            break;
    }
    return "ran inside authhost";
}

void printRunProgress(FILE *out, const RunReport *report) {
    if (g_streaming != report) {
        printRunHeader(out, *report);
        g_streaming = report;
        g_stepsPrinted = 0;
    }
    printRemainingSteps(out, *report, g_stepsPrinted);
    g_stepsPrinted = report->steps.size();
    fflush(out);
}

void printRunText(FILE *out, const RunReport &report, bool revealSecret) {
    bool streamed = g_streaming == &report;
    g_streaming = nullptr;
    if (!streamed) {
        printRunHeader(out, report);
    }
    printRemainingSteps(out, report, streamed ? g_stepsPrinted : 0);
    if (!report.steps.empty()) {
        fputc('\n', out);
    }
    printProcessFacts(out, report);
    if (report.hasToken) {
        printToken(out, report.token, decodeToken(report.token.data(), report.token.size()),
                   revealSecret);
        fputc('\n', out);
    }
    if (report.outRequested) {
        fprintf(
            out, "out         %s: %s\n",
            report.outPath == "-" ? "standard output" : printableOrQuoted(report.outPath).c_str(),
            report.outWritten ? ("the raw token, " + bytesCount(report.token.size())).c_str()
                              : "not written");
    }
    fprintf(out, "result      %s (exit %d)\n", report.message.c_str(), exitStatus(report.result));
}

void printDecodeText(FILE *out, const DecodeReport &report, bool revealSecret) {
    fprintf(out, "file        %s\n",
            report.file == "-" ? "standard input" : printableOrQuoted(report.file).c_str());
    if (report.result != Outcome::kInputFailed) {
        printToken(out, report.token, report.layout, revealSecret);
    }
    fputc('\n', out);
    fprintf(out, "result      %s (exit %d)\n", report.message.c_str(), exitStatus(report.result));
}

}  // namespace qelvux::authhost
