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
    json->putStringOrNull(name, described.delivered, described.text);
}

void writeStep(JsonWriter *json, size_t number, const Step &step) {
    json->beginObject();
    json->putNumber("step", static_cast<long long>(number));
    json->putString("operation", step.operation);
    json->putString("call", callWords(step, "\"" + step.named + "\""));
    json->putBoolean("ok", !step.failed);
    if (step.kind == StepKind::kPluginCode) {
        json->putNumber("code", step.code);
        json->putString("codeName", pluginCodeName(step.code));
        json->putStringOrNull("errorText", step.hasErrorText, step.errorText);
        json->putNumber("errorTextLength", step.errorTextLength);
    } else {
        json->putNumber("major", step.major);
        json->putString("majorName", majorStatusName(step.major));
        statusText(json, "majorText", step.majorText);
        json->putNumberOrNull("minor", step.minorWritten, step.minor);
        json->putStringOrNull("minorName", step.minorWritten, minorStatusName(step.minor));
        statusText(json, "minorText", step.minorText);
    }
    json->key("log");
    json->beginArray();
    for (const LogLine &line : step.log) {
        json->beginObject();
        json->putNumber("level", line.level);
        json->putNumber("length", line.length);
        json->putString("text", line.text);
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
    json->putNumber("length", static_cast<long long>(layout.size));
    json->putBoolean("wellFormed", layout.wellFormed);
    json->putStringOrNull("problem", !layout.wellFormed, layout.problem);
    json->putNumberOrNull("version", layout.hasHeader, layout.version);
    json->putNumberOrNull("kind", layout.hasHeader, layout.kind);
    const char *kindKey = layout.hasHeader ? credentialKindKey(layout.kind) : nullptr;
    json->putStringOrNull("kindName", kindKey != nullptr, kindKey != nullptr ? kindKey : "");
    json->putNumberOrNull("secretLength", layout.hasHeader, layout.secretLength);
    json->putNumberOrNull("useridLength", layout.hasHeader, layout.useridLength);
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
    json->putBoolean("secretMasked", !revealSecret);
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
        json->putNumber("offset", static_cast<long long>(masked.begin));
        json->putNumber("length", static_cast<long long>(masked.end - masked.begin));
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
    json->putNumber("bytes", static_cast<long long>(captured.total));
    json->putString("text", captured.bytes);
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
        json->putString("path", module.path);
        json->putNumberOrNull("size", module.hashed, static_cast<long long>(module.size));
        json->putStringOrNull("sha256", module.hashed, module.sha256);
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
    json->putBoolean("watched", report.processEnd != ProcessEnd::kNotWatched);
    const char *end = kProcessEndKeys[static_cast<size_t>(report.processEnd)];
    json->putStringOrNull("end", end != nullptr, end != nullptr ? end : "");
    json->putNumberOrNull(
        "value",
        report.processEnd == ProcessEnd::kExited || report.processEnd == ProcessEnd::kSignalled,
        report.processValue);
    json->putBoolean("completed", report.connectionDone);
    json->putStringOrNull("lastCall", !report.currentCall.empty(), report.currentCall);
    json->putNumber("timeoutSeconds", report.timeoutSeconds);
    json->putStringOrNull("isolation", !report.isolation.empty(), report.isolation);
    json->putStringOrNull("notIsolated", !report.notIsolated.empty(), report.notIsolated);
    json->putNumber("endedProcesses", report.endedProcesses);
    json->putNumber("faultsNotKept", static_cast<long long>(report.faultsNotKept));
    json->endObject();
}

void writeResult(JsonWriter *json, const char *result, const std::string &message,
                 Outcome outcome) {
    json->putString("result", result);
    json->putString("message", message);
    json->putNumber("exitCode", exitStatus(outcome));
}

}  // namespace

void printRunJson(FILE *out, const RunReport &report, bool revealSecret) {
    JsonWriter json(out);
    json.beginObject();
    json.putString("authhost", AUTHHOST_VERSION);
    json.putString("command", "run");
    json.putBoolean("demo", report.demo);
    json.putString("plugin", report.pluginPath);
    json.putNumberOrNull("pluginSize", report.pluginInspected,
                         static_cast<long long>(report.pluginFile.size));
    json.putStringOrNull("pluginSha256", report.pluginInspected, report.pluginFile.sha256);
    const LibraryImage &image = report.pluginFile.image;
    json.putStringOrNull("pluginFormat", report.pluginInspected, image.description);
    json.putStringOrNull("pluginVersion", report.pluginInspected && image.hasVersionMark,
                         image.versionMark);
    json.key("credential");
    json.beginObject();
    json.putNumber("kind", report.credential.kind);
    json.putString("kindName", credentialKindKey(report.credential.kind));
    json.putStringOrNull("user", report.credential.kind == CRED_KIND_USERID_PASSWORD,
                         report.credential.user);
    json.putNumberOrNull("secretLength", report.credential.read,
                         static_cast<long long>(report.credential.secretLength));
    json.putString("source", report.credential.source);
    json.endObject();
    json.putStringOrNull("target", report.hasTarget, report.target);
    json.putBoolean("mutual", report.mutual);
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
        json.putString("path", report.outPath);
        json.putBoolean("written", report.outWritten);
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
    json.putString("authhost", AUTHHOST_VERSION);
    json.putString("command", "decode");
    json.putString("file", report.file);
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
