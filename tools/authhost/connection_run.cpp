// SPDX-License-Identifier: Apache-2.0
// connection_run.cpp - the calls through the loader and the table, each recorded as a step with
// its codes, texts and log lines; run_outcome.cpp judges them.
#include "connection_run.h"

#include <string.h>

#include "input_limits.h"
#include "plugin_loader.h"
#include "run_outcome.h"
#include "status_names.h"
#include "text_quote.h"
#include "token_format.h"

namespace qelvux::authhost {
namespace {

using qelvux::host::ErrorText;
using qelvux::host::Plugin;

// The plug-in never writes this: a minor status still holding it was not set by the call.
constexpr OM_uint32 kMinorNotWritten = 0xFFFFFFFFu;
// Upper bound on the characters read from a text the plug-in hands over: reading stops at the
// first zero or after 4096 characters, so a text without an end mark cannot run on, and a longer
// one is cut.
constexpr size_t kMaxLoggedText = 4096;

// The plug-in keeps one log function for the process; lines wait here until their step takes
// them. Every call runs on this thread.
std::vector<LogLine> g_pendingLog;

// Runs inside plug-in calls, so it only stores the line. The length the plug-in states is kept
// beside the text as measured here, so that the two can be compared later. A null line is still
// recorded, with empty text.
int32_t captureLog(int32_t level, const char *line, int32_t length) {
    LogLine captured;
    captured.level = level;
    captured.length = length;
    if (line != nullptr) {
        captured.text.assign(line, strnlen(line, kMaxLoggedText));
    }
    g_pendingLog.push_back(captured);
    return 0;
}

// The swap hands over the pending lines and leaves the list empty in one move, so no line ends up
// in two steps.
std::vector<LogLine> takeLog() {
    std::vector<LogLine> lines;
    lines.swap(g_pendingLog);
    return lines;
}

// Gives "1 byte", but "0 bytes" and "2 bytes".
std::string bytesCount(size_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// Builds the step for calls that answer with a plug-in code and an error text; gssStep does the
// same for GSS calls. Call it straight after the plug-in call, before any other, because it takes
// whatever log lines are pending. Any code but PLUGIN_OK counts as failed, and an error text is
// recorded even when the code reports success.
Step pluginStep(const char *operation, const std::string &what, int32_t code,
                const ErrorText &error) {
    Step step;
    step.operation = operation;
    step.what = what;
    step.kind = StepKind::kPluginCode;
    step.code = code;
    step.failed = code != PLUGIN_OK;
    if (error.text != nullptr) {
        step.hasErrorText = true;
        step.errorText.assign(error.text, strnlen(error.text, kMaxLoggedText));
        step.errorTextLength = error.length;
        // A stated length of 12 for a text of 10 characters adds a note with both numbers. The
        // negative case is tested before the cast to an unsigned type.
        if (error.length < 0 || static_cast<size_t>(error.length) != step.errorText.size()) {
            step.notes.push_back("the error text's length, " + std::to_string(error.length) +
                                 ", is not its " + std::to_string(step.errorText.size()) +
                                 " characters");
        }
    }
    step.log = takeLog();
    return step;
}

// The hint is stored twice: as a note among the others, and on its own, where makeCredential looks
// to see whether one is already set.
void addHint(Step *step, const std::string &hint) {
    step->hint = hint;
    step->notes.push_back(hint);
}

// The plug-in's "too long" texts name no limit, and its API-key text speaks of an access token.
void hintAtLimit(Step *step, const char *what, size_t size, size_t limit) {
    // A size equal to the limit gets no hint, and neither does a call that succeeded.
    if (step->failed && size > limit) {
        addHint(step, std::string(what) + " has " + std::to_string(size) + " bytes; at most " +
                          std::to_string(limit) + " are taken");
    }
}

// Shared by makeName and establishContext, since a wrong target can be turned down at either call.
constexpr char kOwnNameHint[] =
    "the plug-in answers only to QELVUXauth, upper and lower case distinct";

// Asks the plug-in for the text of one status value; type says whether it is a major status or a
// mechanism's minor one. The major status of the request itself is kept, so a refused request can
// be told from an empty text.
StatusText displayStatus(const Plugin &plugin, OM_uint32 status, int32_t type) {
    StatusText described;
    described.asked = true;
    OM_uint32 minor = 0;
    OM_uint32 messageContext = 0;
    gss_buffer_desc text = {0, nullptr};
    described.displayMajor =
        plugin.ops.gss_display_status(&minor, status, type, GSS_C_NO_OID, &messageContext, &text);
    if (described.displayMajor == GSS_S_COMPLETE && text.value != nullptr) {
        const char *chars = static_cast<const char *>(text.value);
        described.delivered = true;
        // The buffer's length bounds the search for a zero, so the text needs no end mark;
        // characters after a first zero are dropped.
        described.text.assign(chars, strnlen(chars, static_cast<size_t>(text.length)));
    }
    OM_uint32 releaseMinor = 0;
    // The text was copied above because its storage goes back to the plug-in here. This runs
    // whether or not the request succeeded, and its result is not recorded.
    plugin.ops.gss_release_buffer(&releaseMinor, &text);
    return described;
}

// Callers must set the minor status to kMinorNotWritten before the plug-in call; that is how an
// untouched value is recognised here. The log is taken before the status texts are fetched, so
// lines logged during those requests stay pending and go to the next step.
Step gssStep(const Plugin &plugin, const char *operation, const std::string &what, OM_uint32 major,
             OM_uint32 minor) {
    Step step;
    step.operation = operation;
    step.what = what;
    step.kind = StepKind::kGssStatus;
    step.major = major;
    step.minorWritten = minor != kMinorNotWritten;
    // Zero stands in for an unwritten minor status, so read it together with minorWritten.
    step.minor = step.minorWritten ? minor : 0;
    step.failed = isGssError(major);
    step.log = takeLog();
    // A host asks for the texts of what failed; the log lines came first, so they stay apart.
    if (step.failed) {
        step.majorText = displayStatus(plugin, major, GSS_C_GSS_CODE);
    }
    // Unlike the major text, this one is fetched after successful calls too, whenever the plug-in
    // wrote a minor status.
    if (step.minorWritten) {
        step.minorText = displayStatus(plugin, minor, GSS_C_MECH_CODE);
    }
    return step;
}

// The connection's handles, as the host's variables hold them.
struct Handles {
    // Each member starts at its empty value, and releaseAll goes by that to see what there is to
    // release.
    gss_cred_id_t credential = GSS_C_NO_CREDENTIAL;
    gss_name_t name = GSS_C_NO_NAME;
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    gss_buffer_desc token = {0, nullptr};
    // Kept apart from the first token, so that a second output cannot overwrite a buffer that
    // still has to be released.
    gss_buffer_desc secondToken = {0, nullptr};
};

// One pass through the plug-in's table, adding a step to the report for each call on the
// connection. The order is credential, name if there is a target, context, releaseAll, terminate.
// There is no destructor, so the caller has to make the last two calls even after a failure.
class Connection {
  public:
    Connection(const Plugin &plugin, RunReport *report) : plugin_(plugin), report_(report) {}

    // Picks the call by credential kind, with the API key as the case for everything that is
    // neither of the other two. The step is recorded on failure too; the return value only tells
    // the caller whether to go on.
    bool makeCredential(const SecretBytes &secret) {
        const CredentialSummary &credential = report_->credential;
        // A host passes a pointer even for an empty value.
        const char *secretBytes = secret.empty() ? "" : secret.chars();
        int32_t secretLength = static_cast<int32_t>(secret.size());
        ErrorText error;
        int32_t code = PLUGIN_OK;
        const char *operation = nullptr;
        std::string what;
        if (credential.kind == CRED_KIND_USERID_PASSWORD) {
            operation = "GenerateInitialCredential";
            // The description gives the secret by its byte count alone, and its bytes stay out of
            // the step's text.
            what = "user " + quotedShort(credential.user) + " (" +
                   bytesCount(credential.user.size()) + "), password " + bytesCount(secret.size());
            code = qelvux::host::generateCredential(
                plugin_, credential.user.data(), static_cast<int32_t>(credential.user.size()),
                secretBytes, secretLength, &handles_.credential, &error);
        } else if (credential.kind == CRED_KIND_ACCESS_TOKEN) {
            operation = "GenerateInitialCredAccessToken";
            what = "access token, " + bytesCount(secret.size());
            code = qelvux::host::generateAccessTokenCredential(plugin_, secretBytes, secretLength,
                                                               &handles_.credential, &error);
        } else {
            operation = "GenerateInitialCredApiKey";
            what = "API key, " + bytesCount(secret.size());
            code = qelvux::host::generateApiKeyCredential(plugin_, secretBytes, secretLength,
                                                          &handles_.credential, &error);
        }
        Step step = pluginStep(operation, what, code, error);
        if (credential.kind == CRED_KIND_USERID_PASSWORD) {
            hintAtLimit(&step, "the user ID", credential.user.size(), kMaxUserIdBytes);
            // A second hint would replace the first, so when both values are too long only the
            // user ID is named.
            if (step.hint.empty()) {
                hintAtLimit(&step, "the password", secret.size(), kMaxPasswordBytes);
            }
        } else {
            hintAtLimit(&step,
                        credential.kind == CRED_KIND_API_KEY ? "the API key" : "the access token",
                        secret.size(), kMaxTokenOrKeyBytes);
        }
        if (code == PLUGIN_OK && credential.kind == CRED_KIND_USERID_PASSWORD) {
            // Easy to miss when standard input was empty by mistake.
            if (credential.user.empty()) {
                step.notes.push_back("empty user ID: the plug-in puts one zero byte in its place");
            }
            if (secret.empty()) {
                step.notes.push_back("empty password: the plug-in puts one zero byte in its place");
            }
        }
        report_->steps.push_back(step);
        return code == PLUGIN_OK;
    }

    // Needed only when the run has a target. Without it the handle stays GSS_C_NO_NAME, and the
    // context call gets no name.
    bool makeName() {
        const std::string &target = report_->target;
        ErrorText error;
        int32_t code = qelvux::host::processServerPrincipalName(
            plugin_, target.data(), static_cast<int32_t>(target.size()), &handles_.name, &error);
        Step step = pluginStep(
            "ProcessServerPrincipalName",
            "target " + quotedShort(target) + " (" + bytesCount(target.size()) + ")", code, error);
        if (step.failed) {
            addHint(&step, kOwnNameHint);
        }
        report_->steps.push_back(step);
        return code == PLUGIN_OK;
    }

    // The final major status of the exchange.
    OM_uint32 establishContext() {
        OM_uint32 flags = report_->mutual ? GSS_C_MUTUAL_FLAG : 0u;
        OM_uint32 minor = kMinorNotWritten;
        // The context and token go in by address and are filled by the call; the same context
        // variable must be passed again on the second call.
        OM_uint32 major =
            qelvux::host::initSecContext(plugin_, &minor, handles_.credential, &handles_.context,
                                         handles_.name, flags, GSS_C_NO_BUFFER, &handles_.token);
        std::string target = report_->hasTarget
                                 ? "the name handle for " + quotedShort(report_->target)
                                 : "no target name";
        char flagText[16];
        snprintf(flagText, sizeof flagText, "0x%x", flags);
        Step first =
            gssStep(plugin_, "gss_init_sec_context",
                    "first call: " + target + ", req_flags " + flagText +
                        (report_->mutual ? " (GSS_C_MUTUAL_FLAG)" : "") + ", no input token",
                    major, minor);
        // Goes by the pointer and not by the status, so a token left by a failed call is reported
        // as well. Appending with the stated length keeps zero bytes inside the token.
        if (handles_.token.value != nullptr) {
            report_->hasToken = true;
            report_->token.append(handles_.token.value, static_cast<size_t>(handles_.token.length));
            first.notes.push_back("output_token: the authentication token, " +
                                  bytesCount(report_->token.size()));
        }
        noteContextState(&first, major);
        // Without a target there is no name of the user's to correct, so the hint is left out.
        if (major == GSS_S_BAD_NAME && report_->hasTarget) {
            addHint(&first, kOwnNameHint);
        }
        if (report_->mutual && major == GSS_S_COMPLETE) {
            first.notes.push_back("done in one call although GSS_C_MUTUAL_FLAG was asked");
        }
        report_->steps.push_back(first);
        // Both success and failure end the exchange here; only a context that waits for more gets
        // the second call.
        if (major != GSS_S_CONTINUE_NEEDED) {
            return major;
        }

        // Reset, or the first call's minor status would pass for one written by the second.
        minor = kMinorNotWritten;
        major = qelvux::host::initSecContext(plugin_, &minor, handles_.credential,
                                             &handles_.context, handles_.name, flags,
                                             GSS_C_NO_BUFFER, &handles_.secondToken);
        Step second = gssStep(plugin_, "gss_init_sec_context",
                              "second call, after the token exchange: " + target +
                                  ", no input token (there is no server here, and the plug-in "
                                  "does not read its reply)",
                              major, minor);
        if (handles_.secondToken.value != nullptr) {
            second.notes.push_back("output_token written on the second call, " +
                                   bytesCount(static_cast<size_t>(handles_.secondToken.length)) +
                                   "; a host expects none");
        }
        noteContextState(&second, major);
        report_->steps.push_back(second);
        return major;
    }

    // Each handle is tested on its own, so this fits a run that stopped at any point: with no
    // credential made, nothing is called and no step is added. Tokens go first, then the context,
    // the name and the credential.
    void releaseAll() {
        releaseBuffer(&handles_.token, "the token");
        releaseBuffer(&handles_.secondToken, "the second call's output token");
        if (handles_.context != GSS_C_NO_CONTEXT) {
            OM_uint32 minor = kMinorNotWritten;
            OM_uint32 major =
                plugin_.ops.gss_delete_sec_context(&minor, &handles_.context, GSS_C_NO_BUFFER);
            Step step = gssStep(plugin_, "gss_delete_sec_context", "the context", major, minor);
            // The delete call gets the variable's address and should clear it, so the variable is
            // looked at again after the call.
            noteStillSet(&step, handles_.context != GSS_C_NO_CONTEXT, "context");
            report_->steps.push_back(step);
        }
        if (handles_.name != GSS_C_NO_NAME) {
            OM_uint32 minor = kMinorNotWritten;
            OM_uint32 major = plugin_.ops.gss_release_name(&minor, &handles_.name);
            Step step = gssStep(plugin_, "gss_release_name", "the name handle", major, minor);
            noteStillSet(&step, handles_.name != GSS_C_NO_NAME, "name handle");
            report_->steps.push_back(step);
        }
        if (handles_.credential != GSS_C_NO_CREDENTIAL) {
            OM_uint32 minor = kMinorNotWritten;
            OM_uint32 major = plugin_.ops.gss_release_cred(&minor, &handles_.credential);
            Step step = gssStep(plugin_, "gss_release_cred", "the credential handle", major, minor);
            noteStillSet(&step, handles_.credential != GSS_C_NO_CREDENTIAL, "credential handle");
            report_->steps.push_back(step);
        }
    }

    // Comes after releaseAll, whose calls still need a working plug-in, and before the unload,
    // because the table's functions live in the library.
    void terminate() {
        ErrorText error;
        int32_t code = plugin_.ops.TerminatePlugin(&error.text, &error.length);
        report_->steps.push_back(
            pluginStep("TerminatePlugin", "end of the host's use", code, error));
    }

  private:
    void noteContextState(Step *step, OM_uint32 major) {
        if (major == GSS_S_COMPLETE) {
            step->notes.push_back("the context is established");
        } else if (major == GSS_S_CONTINUE_NEEDED) {
            step->notes.push_back(
                "the plug-in waits for a second call; a host sends the token to the server now");
        } else if (handles_.context != GSS_C_NO_CONTEXT) {
            step->notes.push_back("a context stays in the host's variable; it is deleted below");
        }
    }

    void noteStillSet(Step *step, bool stillSet, const char *what) {
        if (stillSet) {
            step->notes.push_back(std::string("the host's ") + what +
                                  " variable is still set after the release");
        }
    }

    void releaseBuffer(gss_buffer_desc *buffer, const char *what) {
        // An empty buffer adds no step, which is the usual case for the second call's token.
        if (buffer->value == nullptr) {
            return;
        }
        OM_uint32 minor = kMinorNotWritten;
        OM_uint32 major = plugin_.ops.gss_release_buffer(&minor, buffer);
        Step step = gssStep(plugin_, "gss_release_buffer", what, major, minor);
        // Both fields must be cleared: a null pointer with a length left over is noted as well.
        noteStillSet(&step, buffer->value != nullptr || buffer->length != 0, "buffer");
        report_->steps.push_back(step);
    }

    // Refers to the caller's object, which must stay loaded for as long as this connection makes
    // calls.
    const Plugin &plugin_;
    RunReport *report_;
    Handles handles_;
};

}  // namespace

// Loads the plug-in, checks its table, runs the connection and leaves everything in the report. A
// failed load or an empty slot sets the outcome here and returns early; otherwise judgeRun decides
// from the recorded steps and the last major status.
void runConnection(const SecretBytes &secret, RunReport *report) {
    Plugin plugin;
    std::string error;
    // Drops lines left from before this run, which would otherwise be counted to the loading step.
    takeLog();
    if (!qelvux::host::loadPlugin(report->pluginPath, captureLog, &plugin, &error)) {
        report->result = Outcome::kLoadFailed;
        report->message = "cannot load the plug-in: " + error;
        return;
    }
    // The load has already succeeded, so the code is fixed and the error text empty; the step
    // still collects the lines logged while loading.
    Step init = pluginStep(CLIENT_AUTH_ENTRY_POINT_NAME,
                           "interface version " + std::to_string(CLIENT_AUTH_INTERFACE_VERSION),
                           PLUGIN_OK, ErrorText{});
    init.notes.push_back("table version " + std::to_string(plugin.ops.tableVersion) +
                         ", plug-in kind " + std::to_string(plugin.ops.pluginKind));
    report->steps.push_back(init);
    // Checked before the connection exists, because its methods call through the table without
    // testing the slots. TerminatePlugin is not called on this path.
    if (const char *slot = qelvux::host::emptyOperationSlot(plugin.ops)) {
        report->result = Outcome::kLoadFailed;
        report->message =
            "cannot use the plug-in: it left the table's slot for " + std::string(slot) + " empty";
        qelvux::host::unloadPlugin(&plugin);
        return;
    }

    Connection connection(plugin, report);
    // Stays in place when the credential or the name is refused, so a run that never reached the
    // context is not judged as complete.
    OM_uint32 finalMajor = GSS_S_FAILURE;
    if (connection.makeCredential(secret) && (!report->hasTarget || connection.makeName())) {
        finalMajor = connection.establishContext();
    }
    // Release, terminate and unload run in this order whatever happened above. Judging comes last,
    // so that it also sees the steps of the clean-up.
    connection.releaseAll();
    connection.terminate();
    qelvux::host::unloadPlugin(&plugin);
    judgeRun(report, finalMajor);
}

}  // namespace qelvux::authhost
