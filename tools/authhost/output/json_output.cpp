// SPDX-License-Identifier: Apache-2.0
// json_output.cpp - member names are camelCase and stable; absent facts are null, not missing.
#include "output/json_output.h"

#include "model/status_names.h"
#include "output/json_writer.h"

namespace qelvux::authhost {
namespace {

// By exit status; success has a word for each command.
constexpr const char *kResultKeys[] = {nullptr,          "refused",     "usage-error",
                                       "load-failure",   "input-error", "malformed-token",
                                       "library-failure"};
static_assert(sizeof kResultKeys / sizeof kResultKeys[0] == kExitLibraryFailed + 1);

const char *resultKey(Outcome result, const char *success) {
    return result == Outcome::kSuccess ? success : kResultKeys[exitStatus(result)];
}

void statusText(JsonWriter *json, const char *name, const StatusText &described) {
    json->key(name);
    json->stringOrNull(described.delivered, described.text);
}

void writeStep(JsonWriter *json, size_t number, const Step &step) {
    json->beginObject();
    json->key("step");
    json->number(static_cast<long long>(number));
    json->key("operation");
    json->string(step.operation);
    json->key("call");
    json->string(callWords(step, "\"" + step.named + "\""));
    json->key("ok");
    json->boolean(!step.failed);
    if (step.kind == StepKind::kPluginCode) {
        json->key("code");
        json->number(step.code);
        json->key("codeName");
        json->string(pluginCodeName(step.code));
        json->key("errorText");
        json->stringOrNull(step.hasErrorText, step.errorText);
        json->key("errorTextLength");
        json->number(step.errorTextLength);
    } else {
        json->key("major");
        json->number(step.major);
        json->key("majorName");
        json->string(majorStatusName(step.major));
        statusText(json, "majorText", step.majorText);
        json->key("minor");
        if (step.minorWritten) {
            json->number(step.minor);
        } else {
            json->null();
        }
        json->key("minorName");
        json->stringOrNull(step.minorWritten, minorStatusName(step.minor));
        statusText(json, "minorText", step.minorText);
    }
    json->key("log");
    json->beginArray();
    for (const LogLine &line : step.log) {
        json->beginObject();
        json->key("level");
        json->number(line.level);
        json->key("length");
        json->number(line.length);
        json->key("text");
        json->string(line.text);
        json->endObject();
    }
    json->endArray();
    json->key("notes");
    json->beginArray();
    for (const std::string &note : step.notes) {
        json->string(note);
    }
    json->endArray();
    json->endObject();
}

void writeToken(JsonWriter *json, const SecretBytes &token, const TokenLayout &layout,
                bool revealSecret) {
    json->beginObject();
    json->key("length");
    json->number(static_cast<long long>(layout.size));
    json->key("wellFormed");
    json->boolean(layout.wellFormed);
    json->key("problem");
    json->stringOrNull(!layout.wellFormed, layout.problem);
    auto headerWord = [&](const char *name, uint32_t value) {
        json->key(name);
        if (layout.hasHeader) {
            json->number(value);
        } else {
            json->null();
        }
    };
    headerWord("version", layout.version);
    headerWord("kind", layout.kind);
    const char *kindKey = layout.hasHeader ? credentialKindKey(layout.kind) : nullptr;
    json->key("kindName");
    json->stringOrNull(kindKey != nullptr, kindKey != nullptr ? kindKey : "");
    headerWord("secretLength", layout.secretLength);
    headerWord("useridLength", layout.useridLength);
    const unsigned char *bytes = token.data();
    json->key("useridHex");
    if (layout.wellFormed) {
        json->hexString(bytes + layout.userid.begin, layout.useridLength, ByteRange{});
    } else {
        json->null();
    }
    json->key("userid");
    if (layout.wellFormed && isValidUtf8(bytes + layout.userid.begin, layout.useridLength)) {
        json->string(token.chars() + layout.userid.begin, layout.useridLength);
    } else {
        json->null();
    }
    json->key("secretMasked");
    json->boolean(!revealSecret);
    json->key("secretHex");
    if (revealSecret && layout.wellFormed) {
        json->hexString(bytes + layout.secret.begin, layout.secretLength, ByteRange{});
    } else {
        json->null();
    }
    // The hex stays hex: masked bytes are zeroed, and where they are is said beside it.
    ByteRange masked = revealSecret ? ByteRange{} : secretBytesToMask(layout);
    json->key("hex");
    json->hexString(bytes, token.size(), masked);
    json->key("hexMasked");
    if (masked.end > masked.begin) {
        json->beginObject();
        json->key("offset");
        json->number(static_cast<long long>(masked.begin));
        json->key("length");
        json->number(static_cast<long long>(masked.end - masked.begin));
        json->endObject();
    } else {
        json->null();
    }
    json->endObject();
}

void writeCaptured(JsonWriter *json, const char *name, const CapturedOutput &captured) {
    json->key(name);
    if (captured.total == 0) {
        json->null();
        return;
    }
    json->beginObject();
    json->key("bytes");
    json->number(static_cast<long long>(captured.total));
    json->key("text");
    json->string(captured.bytes);
    json->endObject();
}

// By ProcessEnd; an unwatched run has no key.
constexpr const char *kProcessEndKeys[] = {nullptr, "exited", "signal", "timeout", "not-started"};
static_assert(sizeof kProcessEndKeys / sizeof kProcessEndKeys[0] ==
              static_cast<size_t>(ProcessEnd::kNotStarted) + 1);

// What the watched process did besides the steps.
void writeProcess(JsonWriter *json, const RunReport &report) {
    json->key("otherLibraries");
    json->beginArray();
    for (const OtherModule &module : report.otherModules) {
        json->beginObject();
        json->key("path");
        json->string(module.path);
        json->key("size");
        if (module.hashed) {
            json->number(static_cast<long long>(module.size));
        } else {
            json->null();
        }
        json->key("sha256");
        json->stringOrNull(module.hashed, module.sha256);
        json->endObject();
    }
    json->endArray();
    json->key("faults");
    json->beginArray();
    for (const std::string &fault : report.faults) {
        json->string(fault);
    }
    json->endArray();
    writeCaptured(json, "libraryStdout", report.libraryOut);
    writeCaptured(json, "libraryStderr", report.libraryErr);
    json->key("process");
    if (!report.connectionStarted && report.processEnd != ProcessEnd::kNotStarted) {
        json->null();
        return;
    }
    json->beginObject();
    json->key("watched");
    json->boolean(report.processEnd != ProcessEnd::kNotWatched);
    const char *end = kProcessEndKeys[static_cast<size_t>(report.processEnd)];
    json->key("end");
    json->stringOrNull(end != nullptr, end != nullptr ? end : "");
    json->key("value");
    if (report.processEnd == ProcessEnd::kExited || report.processEnd == ProcessEnd::kSignalled) {
        json->number(report.processValue);
    } else {
        json->null();
    }
    json->key("completed");
    json->boolean(report.connectionDone);
    json->key("lastCall");
    json->stringOrNull(!report.currentCall.empty(), report.currentCall);
    json->key("timeoutSeconds");
    json->number(report.timeoutSeconds);
    json->key("isolation");
    json->stringOrNull(!report.isolation.empty(), report.isolation);
    json->key("notIsolated");
    json->stringOrNull(!report.notIsolated.empty(), report.notIsolated);
    json->key("endedProcesses");
    json->number(report.endedProcesses);
    json->key("faultsNotKept");
    json->number(static_cast<long long>(report.faultsNotKept));
    json->endObject();
}

void writeResult(JsonWriter *json, const char *result, const std::string &message,
                 Outcome outcome) {
    json->key("result");
    json->string(result);
    json->key("message");
    json->string(message);
    json->key("exitCode");
    json->number(exitStatus(outcome));
}

}  // namespace

void printRunJson(FILE *out, const RunReport &report, bool revealSecret) {
    JsonWriter json(out);
    json.beginObject();
    json.key("authhost");
    json.string(AUTHHOST_VERSION);
    json.key("command");
    json.string("run");
    json.key("demo");
    json.boolean(report.demo);
    json.key("plugin");
    json.string(report.pluginPath);
    json.key("pluginSize");
    if (report.pluginInspected) {
        json.number(static_cast<long long>(report.pluginFile.size));
    } else {
        json.null();
    }
    json.key("pluginSha256");
    json.stringOrNull(report.pluginInspected, report.pluginFile.sha256);
    const LibraryImage &image = report.pluginFile.image;
    json.key("pluginFormat");
    json.stringOrNull(report.pluginInspected, image.description);
    json.key("pluginVersion");
    json.stringOrNull(report.pluginInspected && image.hasVersionMark, image.versionMark);
    json.key("credential");
    json.beginObject();
    json.key("kind");
    json.number(report.credential.kind);
    json.key("kindName");
    json.string(credentialKindKey(report.credential.kind));
    json.key("user");
    json.stringOrNull(report.credential.kind == CRED_KIND_USERID_PASSWORD, report.credential.user);
    json.key("secretLength");
    if (report.credential.read) {
        json.number(static_cast<long long>(report.credential.secretLength));
    } else {
        json.null();
    }
    json.key("source");
    json.string(report.credential.source);
    json.endObject();
    json.key("target");
    json.stringOrNull(report.hasTarget, report.target);
    json.key("mutual");
    json.boolean(report.mutual);
    json.key("steps");
    json.beginArray();
    for (size_t i = 0; i < report.steps.size(); ++i) {
        writeStep(&json, i + 1, report.steps[i]);
    }
    json.endArray();
    writeProcess(&json, report);
    json.key("token");
    if (report.hasToken) {
        writeToken(&json, report.token, decodeToken(report.token.data(), report.token.size()),
                   revealSecret);
    } else {
        json.null();
    }
    json.key("out");
    if (report.outRequested) {
        json.beginObject();
        json.key("path");
        json.string(report.outPath);
        json.key("written");
        json.boolean(report.outWritten);
        json.endObject();
    } else {
        json.null();
    }
    writeResult(&json, resultKey(report.result, "success"), report.message, report.result);
    json.endObject();
    json.finish();
}

void printDecodeJson(FILE *out, const DecodeReport &report, bool revealSecret) {
    JsonWriter json(out);
    json.beginObject();
    json.key("authhost");
    json.string(AUTHHOST_VERSION);
    json.key("command");
    json.string("decode");
    json.key("file");
    json.string(report.file);
    json.key("token");
    if (report.result != Outcome::kInputFailed) {
        writeToken(&json, report.token, report.layout, revealSecret);
    } else {
        json.null();
    }
    writeResult(&json, resultKey(report.result, "well-formed"), report.message, report.result);
    json.endObject();
    json.finish();
}

}  // namespace qelvux::authhost
