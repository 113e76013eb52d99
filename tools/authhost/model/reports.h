// SPDX-License-Identifier: Apache-2.0
// reports.h - what one connection through the plug-in did, step by step, and what decode found
// in a token file: the facts that the text and the JSON output both print.
#ifndef AUTHHOST_REPORTS_H
#define AUTHHOST_REPORTS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <type_traits>
#include <vector>

#include "host_interface.h"
#include "model/exit_codes.h"
#include "model/plugin_facts.h"
#include "model/token_format.h"
#include "secret/secret_bytes.h"

namespace qelvux::authhost {

// Each record of a step lists its fields once, in the order the wire carries them: a static
// fields(record, visit) calls visit on every one. Encoding and decoding follow it, and a field
// left out of it comes back from a round trip as its default, which the defaulted == sees.
template <class Visit, class... Fields>
void visitEach(Visit &visit, Fields &...fields) {
    (visit(fields), ...);
}

template <class T>
concept FieldRecord = requires(T &record) {
    T::fields(record, [](auto &) {});
};

// Calls change on every text of a value, wherever its field lists hold one.
template <class T, class Change>
void forEachText(T &value, Change &&change) {
    if constexpr (std::is_same_v<T, std::string>) {
        change(value);
    } else if constexpr (FieldRecord<T>) {
        T::fields(value, [&](auto &field) { forEachText(field, change); });
    } else if constexpr (requires { value.begin(); }) {
        for (auto &item : value) {
            forEachText(item, change);
        }
    }
}

struct LogLine {
    int32_t level = 0;
    std::string text;    // up to the terminating zero
    int32_t length = 0;  // as the plug-in reported it

    template <class Self, class Visit>
    static void fields(Self &line, Visit &&visit) {
        visitEach(visit, line.level, line.text, line.length);
    }
    bool operator==(const LogLine &) const = default;
};

// One answer of gss_display_status for a status.
struct StatusText {
    bool asked = false;
    OM_uint32 displayMajor = 0;  // what gss_display_status itself returned
    bool delivered = false;
    std::string text;  // without the terminating zero that the buffer's length counts

    template <class Self, class Visit>
    static void fields(Self &status, Visit &&visit) {
        visitEach(visit, status.asked, status.displayMajor, status.delivered, status.text);
    }
    bool operator==(const StatusText &) const = default;
};

// Where a step's call words name its value: the renderers put it there, each quoted its way.
constexpr char kNamedHere[] = "{}";

enum class StepKind { kPluginCode, kGssStatus };

// Every text in a step is raw, as the library's process sent it: the renderers make it safe.
struct Step {
    std::string operation;  // the table slot's name, "gss_init_sec_context"
    std::string what;       // the call's arguments in a few words, kNamedHere for named
    std::string named;      // the user ID or target name the call was given
    StepKind kind = StepKind::kPluginCode;
    bool failed = false;
    // PluginCode steps
    int32_t code = PLUGIN_OK;
    bool hasErrorText = false;
    std::string errorText;
    int32_t errorTextLength = 0;
    // GssStatus steps
    OM_uint32 major = GSS_S_COMPLETE;
    bool minorWritten = false;
    OM_uint32 minor = 0;
    StatusText majorText;
    StatusText minorText;
    std::vector<LogLine> log;
    std::vector<std::string> notes;  // what the call changed, for people
    // authhost's own sentence where the plug-in's fixed text misleads or leaves out the limit;
    // also among the notes.
    std::string hint;

    template <class Self, class Visit>
    static void fields(Self &step, Visit &&visit) {
        visitEach(visit, step.operation, step.what, step.kind, step.failed, step.code,
                  step.hasErrorText, step.errorText, step.errorTextLength, step.major,
                  step.minorWritten, step.minor, step.majorText, step.minorText, step.log,
                  step.notes, step.hint, step.named);
    }
    bool operator==(const Step &) const = default;
};

// The call's words with the named value in its place, as a renderer shows the value.
inline std::string callWords(const Step &step, const std::string &shownName) {
    size_t at = step.what.find(kNamedHere);
    return at == std::string::npos
               ? step.what
               : std::string(step.what).replace(at, sizeof kNamedHere - 1, shownName);
}

struct CredentialSummary {
    uint32_t kind = CRED_KIND_USERID_PASSWORD;
    std::string user;   // user ID and password only
    bool read = false;  // secretLength counts what was read; nothing is claimed before
    size_t secretLength = 0;
    std::string source;  // "standard input", the file name, "the prompt", "demo"
};

// Another library that loading the plug-in brought into the process.
struct OtherModule {
    std::string path;
    bool hashed = false;
    uint64_t size = 0;
    std::string sha256;
};

// What the library wrote to the standard output or error of the process it ran in.
struct CapturedOutput {
    std::string bytes;  // the first kMaxCapturedOutput bytes
    size_t total = 0;
};

constexpr size_t kMaxCapturedOutput = 4096;

// Keeps what still fits of a chunk of the library's output, and counts all of it.
inline void keepCaptured(CapturedOutput *captured, const void *chunk, size_t size) {
    size_t room = kMaxCapturedOutput - captured->bytes.size();
    captured->bytes.append(static_cast<const char *>(chunk), size < room ? size : room);
    captured->total += size;
}
// What authhost keeps of the library's texts, whatever its process sends.
constexpr size_t kMaxFaultsKept = 16;
constexpr size_t kMaxLibraryText = 4096;

// How the library's process ended, as the parent saw it.
enum class ProcessEnd { kNotWatched, kExited, kSignalled, kTimedOut, kNotStarted };

struct RunReport {
    bool demo = false;
    std::string pluginPath;  // as given, until inspected: then the absolute path
    bool pluginInspected = false;
    PluginFacts pluginFile;
    CredentialSummary credential;
    bool hasTarget = false;
    std::string target;
    bool mutual = false;

    std::vector<Step> steps;
    bool hasToken = false;
    SecretBytes token;  // the plug-in's token, copied before its buffer went back

    bool outRequested = false;
    std::string outPath;  // "-": standard output
    bool outWritten = false;

    // What the watched run added: every text in them comes from the library or its loader.
    bool connectionStarted = false;
    bool inLibraryProcess = false;  // this is the fork that ran the library: it reports nothing
    bool connectionDone = false;    // the last record came: every step ran
    OM_uint32 finalMajor = GSS_S_FAILURE;
    std::string currentCall;  // the call announced last
    bool loadFailed = false;
    std::string loadFailure;  // the whole message
    std::vector<std::string> faults;
    std::vector<OtherModule> otherModules;
    bool reportCorrupt = false;
    ProcessEnd processEnd = ProcessEnd::kNotWatched;
    int processValue = 0;      // the exit status or the signal number
    std::string processError;  // why the process could not be started
    std::string watchError;    // why its end could not be seen (it was reaped elsewhere)
    int timeoutSeconds = 0;
    CapturedOutput libraryOut;
    CapturedOutput libraryErr;
    // What kept the library's process from authhost, and what did not ("" for nothing).
    std::string isolation;
    std::string notIsolated;
    int endedProcesses = 0;    // processes the library started, still running at its end
    size_t faultsNotKept = 0;  // beyond kMaxFaultsKept
    int interruptedBy = 0;     // the end signal (SIGINT...) that cut the run short, or 0

    Outcome result = Outcome::kSuccess;
    std::string message;  // one line for people: what happened, or what went wrong
};

struct DecodeReport {
    std::string file;  // "-" for standard input
    SecretBytes token;
    TokenLayout layout;
    Outcome result = Outcome::kSuccess;  // Success, Malformed or InputFailed
    std::string message;
};

}  // namespace qelvux::authhost

#endif  // AUTHHOST_REPORTS_H
