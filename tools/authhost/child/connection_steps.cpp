// SPDX-License-Identifier: Apache-2.0
// connection_run.cpp - the calls through the loader and the table, each announced before it is
// made and recorded as a step with its codes, texts and log lines once it returns: whatever
// the library does to this process in between, what came before is already delivered.
#include "child/connection_run.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "model/input_limits.h"
#include "child/loaded_modules.h"
#include "plugin_loader.h"
#include "model/reports.h"
#include "model/status_names.h"
#include "child/step_wire.h"
#include "output/text_quote.h"
#include "model/token_format.h"

namespace qelvux::authhost {
namespace {

using qelvux::host::ErrorText;
using qelvux::host::Plugin;

// A minor status still holding this was not set by the call. The plug-in writes 0 to 8; an odd
// value is less likely than all ones to be one a broken library writes.
constexpr OM_uint32 kMinorNotWritten = 0x5eedc0deu;
constexpr size_t kMaxLoggedText = 4096;
constexpr size_t kMaxLinesPerStep = 64;
constexpr size_t kMaxStrayLinesShown = 3;
// The longest token the format allows: the largest credential the plug-in takes (a token or a
// key comes with a one-byte user ID).
constexpr size_t kMaxTokenBytes =
    kTokenOverhead + std::max(kMaxUserIdBytes + kMaxPasswordBytes, kMaxTokenOrKeyBytes + 1);

// The text a library handed over, read no further than its stated length (nor kMaxLoggedText),
// and up to a terminating zero within it.
std::string boundedText(const char *text, int64_t length) {
    size_t bound = length < 0 ? 0 : std::min(static_cast<size_t>(length), kMaxLoggedText);
    return std::string(text, strnlen(text, bound));
}

// The log function may be called from any thread at any time; only calls on the connection's
// thread during a call count as that call's lines.
struct LogCapture {
    std::mutex lock;
    std::thread::id connectionThread;
    bool inCall = false;
    std::vector<LogLine> pending;
    size_t dropped = 0;
    size_t strayCount = 0;
    std::vector<std::string> strayShown;
    bool closed = false;
};

// Never destroyed: a library's thread may still be logging while the process exits, as it does
// when the library ends the process from its own code. At exit the lines go, under the lock,
// and later calls find the capture closed.
alignas(LogCapture) unsigned char g_logStorage[sizeof(LogCapture)];
LogCapture &g_log = *new (g_logStorage) LogCapture;

void closeLogCapture() {
    std::lock_guard<std::mutex> guard(g_log.lock);
    g_log.closed = true;
    std::vector<LogLine>().swap(g_log.pending);
    std::vector<std::string>().swap(g_log.strayShown);
}

[[maybe_unused]] const int g_logClosedAtExit = atexit(closeLogCapture);

int32_t captureLog(int32_t level, const char *line, int32_t length) {
    LogLine captured;
    captured.level = level;
    captured.length = length;
    if (line != nullptr) {
        captured.text = boundedText(line, length);
    }
    std::lock_guard<std::mutex> guard(g_log.lock);
    if (g_log.closed) {
        return 0;
    }
    if (!g_log.inCall || std::this_thread::get_id() != g_log.connectionThread) {
        ++g_log.strayCount;
        if (g_log.strayShown.size() < kMaxStrayLinesShown) {
            g_log.strayShown.push_back((std::this_thread::get_id() != g_log.connectionThread
                                            ? "from another thread"
                                            : "between calls") +
                                       std::string(", level ") + std::to_string(level) + ": " +
                                       quotedShort(captured.text));
        }
        return 0;
    }
    if (g_log.pending.size() < kMaxLinesPerStep) {
        g_log.pending.push_back(captured);
    } else {
        ++g_log.dropped;
    }
    return 0;
}

std::string bytesCount(size_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

void addHint(Step *step, const std::string &hint) {
    step->hint = hint;
    step->notes.push_back(hint);
}

// The plug-in's "too long" texts name no limit, and its API-key text speaks of an access token.
void hintAtLimit(Step *step, const char *what, size_t size, size_t limit) {
    if (step->failed && size > limit) {
        addHint(step, std::string(what) + " has " + std::to_string(size) + " bytes; at most " +
                          std::to_string(limit) + " are taken");
    }
}

constexpr char kOwnNameHint[] =
    "the plug-in answers only to QELVUXauth, upper and lower case distinct";

// The table the init fills lies at the start of a larger block whose rest must stay as it was:
// a library built for a longer table, or one that scribbles, shows here.
constexpr size_t kTableGuardBytes = 4096;
constexpr unsigned char kGuardByte = 0xa5;
alignas(16) unsigned char g_tableBlock[sizeof(ClientAuthFunctionTable) + kTableGuardBytes];

class Connection {
  public:
    Connection(const ConnectionRequest &request, RecordSink sink)
        : request_(request), sink_(sink) {}

    bool delivered() const {
        return delivered_;
    }

    // Loads and initialises; false when the connection cannot go on.
    bool load() {
        std::vector<std::string> before = loadedModules();
        begin("the library's load (its initialisers run)");
        std::string error;
        bool opened = qelvux::host::openPlugin(request_.loadPath, &plugin_, &error);
        endCall();
        if (!opened) {
            // The loader names the descriptor it was handed; people know the file.
            size_t at = error.find(request_.loadPath);
            if (at != std::string::npos) {
                error.replace(at, request_.loadPath.size(), request_.pluginPath);
            }
            sendText(WireTag::kLoadFailed, "cannot load the plug-in: " + printableOrQuoted(error));
            return false;
        }
        loaded_ = true;
        for (const std::string &name : loadedModules()) {
            if (name != request_.loadPath &&
                std::find(before.begin(), before.end(), name) == before.end()) {
                sendText(WireTag::kModule, name);
            }
        }
        if (qelvux::host::pluginSymbol(plugin_, CLIENT_AUTH_MARKER_NAME) == nullptr) {
            sendText(WireTag::kFault, "it exports no " CLIENT_AUTH_MARKER_NAME
                                      ", the mark of the host family's libraries");
            return false;
        }
        return init();
    }

    bool makeCredential(const SecretBytes &secret) {
        // A host passes a pointer even for an empty value.
        const char *secretBytes = secret.empty() ? "" : secret.chars();
        int32_t secretLength = static_cast<int32_t>(secret.size());
        ErrorText error;
        int32_t code = PLUGIN_OK;
        const char *operation = nullptr;
        std::string what;
        const std::string &user = request_.user;
        if (request_.kind == CRED_KIND_USERID_PASSWORD) {
            operation = "GenerateInitialCredential";
            what = "user " + quotedShort(user) + " (" + bytesCount(user.size()) + "), password " +
                   bytesCount(secret.size());
            begin(operation);
            code = qelvux::host::generateCredential(plugin_, user.data(),
                                                    static_cast<int32_t>(user.size()), secretBytes,
                                                    secretLength, &handles_.credential, &error);
        } else if (request_.kind == CRED_KIND_ACCESS_TOKEN) {
            operation = "GenerateInitialCredAccessToken";
            what = "access token, " + bytesCount(secret.size());
            begin(operation);
            code = qelvux::host::generateAccessTokenCredential(plugin_, secretBytes, secretLength,
                                                               &handles_.credential, &error);
        } else {
            operation = "GenerateInitialCredApiKey";
            what = "API key, " + bytesCount(secret.size());
            begin(operation);
            code = qelvux::host::generateApiKeyCredential(plugin_, secretBytes, secretLength,
                                                          &handles_.credential, &error);
        }
        Step step = pluginStep(operation, what, code, error);
        if (request_.kind == CRED_KIND_USERID_PASSWORD) {
            hintAtLimit(&step, "the user ID", user.size(), kMaxUserIdBytes);
            if (step.hint.empty()) {
                hintAtLimit(&step, "the password", secret.size(), kMaxPasswordBytes);
            }
        } else {
            hintAtLimit(&step,
                        request_.kind == CRED_KIND_API_KEY ? "the API key" : "the access token",
                        secret.size(), kMaxTokenOrKeyBytes);
        }
        if (code == PLUGIN_OK && request_.kind == CRED_KIND_USERID_PASSWORD) {
            // Easy to miss when standard input was empty by mistake.
            if (user.empty()) {
                step.notes.push_back("empty user ID: the plug-in puts one zero byte in its place");
            }
            if (secret.empty()) {
                step.notes.push_back("empty password: the plug-in puts one zero byte in its place");
            }
        }
        sendStep(step);
        return code == PLUGIN_OK;
    }

    bool makeName() {
        const std::string &target = request_.target;
        ErrorText error;
        begin("ProcessServerPrincipalName");
        int32_t code = qelvux::host::processServerPrincipalName(
            plugin_, target.data(), static_cast<int32_t>(target.size()), &handles_.name, &error);
        Step step = pluginStep(
            "ProcessServerPrincipalName",
            "target " + quotedShort(target) + " (" + bytesCount(target.size()) + ")", code, error);
        if (step.failed) {
            addHint(&step, kOwnNameHint);
        }
        sendStep(step);
        return code == PLUGIN_OK;
    }

    // The final major status of the exchange.
    OM_uint32 establishContext() {
        OM_uint32 flags = request_.mutual ? GSS_C_MUTUAL_FLAG : 0u;
        OM_uint32 minor = kMinorNotWritten;
        begin("gss_init_sec_context (first call)");
        OM_uint32 major =
            qelvux::host::initSecContext(plugin_, &minor, handles_.credential, &handles_.context,
                                         handles_.name, flags, GSS_C_NO_BUFFER, &handles_.token);
        std::string target = request_.hasTarget
                                 ? "the name handle for " + quotedShort(request_.target)
                                 : "no target name";
        char flagText[16];
        snprintf(flagText, sizeof flagText, "0x%x", flags);
        Step first =
            gssStep("gss_init_sec_context",
                    "first call: " + target + ", req_flags " + flagText +
                        (request_.mutual ? " (GSS_C_MUTUAL_FLAG)" : "") + ", no input token",
                    major, minor);
        bool tokenSent = takeToken(&first, major);
        noteContextState(&first, major);
        if (major == GSS_S_BAD_NAME && request_.hasTarget) {
            addHint(&first, kOwnNameHint);
        }
        if (request_.mutual && major == GSS_S_COMPLETE) {
            first.notes.push_back("done in one call although GSS_C_MUTUAL_FLAG was asked");
        }
        sendStep(first);
        if (!tokenSent) {
            return GSS_S_FAILURE;
        }
        if (major != GSS_S_CONTINUE_NEEDED) {
            return major;
        }

        minor = kMinorNotWritten;
        begin("gss_init_sec_context (second call)");
        major = qelvux::host::initSecContext(plugin_, &minor, handles_.credential,
                                             &handles_.context, handles_.name, flags,
                                             GSS_C_NO_BUFFER, &handles_.secondToken);
        Step second = gssStep("gss_init_sec_context",
                              "second call, after the token exchange: " + target +
                                  ", no input token (there is no server here, and the plug-in "
                                  "does not read its reply)",
                              major, minor);
        if (handles_.secondToken.value != nullptr) {
            second.notes.push_back("output_token written on the second call, " +
                                   lengthText(handles_.secondToken.length) +
                                   "; a host expects none");
        }
        noteContextState(&second, major);
        sendStep(second);
        return major;
    }

    void releaseAll() {
        releaseBuffer(&handles_.token, "the token");
        releaseBuffer(&handles_.secondToken, "the second call's output token");
        if (handles_.context != GSS_C_NO_CONTEXT) {
            OM_uint32 minor = kMinorNotWritten;
            begin("gss_delete_sec_context");
            OM_uint32 major =
                plugin_.ops.gss_delete_sec_context(&minor, &handles_.context, GSS_C_NO_BUFFER);
            Step step = gssStep("gss_delete_sec_context", "the context", major, minor);
            noteStillSet(&step, handles_.context != GSS_C_NO_CONTEXT, "context");
            sendStep(step);
        }
        if (handles_.name != GSS_C_NO_NAME) {
            OM_uint32 minor = kMinorNotWritten;
            begin("gss_release_name");
            OM_uint32 major = plugin_.ops.gss_release_name(&minor, &handles_.name);
            Step step = gssStep("gss_release_name", "the name handle", major, minor);
            noteStillSet(&step, handles_.name != GSS_C_NO_NAME, "name handle");
            sendStep(step);
        }
        if (handles_.credential != GSS_C_NO_CREDENTIAL) {
            OM_uint32 minor = kMinorNotWritten;
            begin("gss_release_cred");
            OM_uint32 major = plugin_.ops.gss_release_cred(&minor, &handles_.credential);
            Step step = gssStep("gss_release_cred", "the credential handle", major, minor);
            noteStillSet(&step, handles_.credential != GSS_C_NO_CREDENTIAL, "credential handle");
            sendStep(step);
        }
    }

    void terminate() {
        ErrorText error;
        begin("TerminatePlugin");
        int32_t code = plugin_.ops.TerminatePlugin(&error.text, &error.length);
        sendStep(pluginStep("TerminatePlugin", "end of the host's use", code, error));
    }

    void unload() {
        if (!loaded_) {
            return;
        }
        begin("the library's unload (its finalisers run)");
        qelvux::host::unloadPlugin(&plugin_);
        endCall();
        loaded_ = false;
    }

    // Before the unload: a library thread still running then may well crash the process.
    void reportStrayLogs() {
        size_t stray = 0;
        std::vector<std::string> shown;
        {
            std::lock_guard<std::mutex> guard(g_log.lock);
            stray = g_log.strayCount;
            shown.swap(g_log.strayShown);
            g_log.strayCount = 0;
        }
        if (stray > 0) {
            std::string fault = "it called the log function " + std::to_string(stray) +
                                (stray == 1 ? " time" : " times") + " outside the host's calls";
            for (const std::string &line : shown) {
                fault += "; " + line;
            }
            sendText(WireTag::kFault, fault);
        }
    }

    // A library thread may write the table, or past it, long after the entry point returned:
    // looked at again after the last call and after the unload, and said once.
    void recheckTable(const char *when) {
        if (!tableTaken_ || tableChangeSaid_) {
            return;
        }
        bool changed = memcmp(g_tableBlock, &tableSeen_, sizeof tableSeen_) != 0;
        size_t overrun = 0;
        for (size_t i = sizeof(ClientAuthFunctionTable); i < sizeof g_tableBlock; ++i) {
            if (g_tableBlock[i] != kGuardByte) {
                overrun = i - sizeof(ClientAuthFunctionTable) + 1;
            }
        }
        if (!changed && overrun == 0) {
            return;
        }
        tableChangeSaid_ = true;
        std::string what = changed ? "the table it filled in had changed" : "";
        if (overrun > 0) {
            what += std::string(changed ? ", and " : "") + "up to " + bytesCount(overrun) +
                    " past its fifteen slots had been written";
        }
        sendText(WireTag::kFault, what + " " + when);
    }

    void finish(OM_uint32 finalMajor) {
        reportStrayLogs();
        SecretBytes record;
        encodeDone(finalMajor, &record);
        deliver(record);
    }

  private:
    bool init() {
        memset(g_tableBlock, kGuardByte, sizeof g_tableBlock);
        auto *table = reinterpret_cast<ClientAuthFunctionTable *>(g_tableBlock);
        memset(table, 0, sizeof *table);
        ErrorText error;
        begin(CLIENT_AUTH_ENTRY_POINT_NAME);
        int32_t code = qelvux::host::callEntryPoint(plugin_, table, captureLog, &error);
        Step step = pluginStep(CLIENT_AUTH_ENTRY_POINT_NAME,
                               "interface version " + std::to_string(CLIENT_AUTH_INTERFACE_VERSION),
                               code, error);
        memcpy(&plugin_.ops, table, sizeof plugin_.ops);
        step.notes.push_back("table version " + std::to_string(plugin_.ops.tableVersion) +
                             ", plug-in kind " + std::to_string(plugin_.ops.pluginKind));
        size_t overrun = 0;
        for (size_t i = sizeof *table; i < sizeof g_tableBlock; ++i) {
            if (g_tableBlock[i] != kGuardByte) {
                overrun = i - sizeof *table + 1;
            }
        }
        sendStep(step);
        if (overrun > 0) {
            sendText(WireTag::kFault, CLIENT_AUTH_ENTRY_POINT_NAME " wrote up to " +
                                          bytesCount(overrun) + " past the table's fifteen slots");
            return false;
        }
        if (code != PLUGIN_OK) {
            std::string text =
                "cannot load the plug-in: " + printableOrQuoted(request_.pluginPath) +
                ": " CLIENT_AUTH_ENTRY_POINT_NAME " refused interface version " +
                std::to_string(CLIENT_AUTH_INTERFACE_VERSION) + ": " + pluginCodeName(code) + " (" +
                std::to_string(code) + ")";
            if (step.hasErrorText) {
                text += ": " + quoted(step.errorText);
            }
            sendText(WireTag::kLoadFailed, text);
            return false;
        }
        if (plugin_.ops.tableVersion != CLIENT_AUTH_TABLE_VERSION ||
            plugin_.ops.pluginKind != CLIENT_AUTH_PLUGIN_KIND) {
            sendText(WireTag::kFault,
                     "it filled in table version " + std::to_string(plugin_.ops.tableVersion) +
                         " and plug-in kind " + std::to_string(plugin_.ops.pluginKind) +
                         "; a host takes only version " +
                         std::to_string(CLIENT_AUTH_TABLE_VERSION) + ", kind " +
                         std::to_string(CLIENT_AUTH_PLUGIN_KIND));
            return false;
        }
        if (const char *slot = qelvux::host::emptyOperationSlot(plugin_.ops)) {
            sendText(WireTag::kLoadFailed, "cannot use the plug-in: it left the table's slot for " +
                                               std::string(slot) + " empty");
            return false;
        }
        tableTaken_ = true;
        memcpy(&tableSeen_, g_tableBlock, sizeof tableSeen_);
        return true;
    }

    void begin(const char *call) {
        {
            std::lock_guard<std::mutex> guard(g_log.lock);
            g_log.connectionThread = std::this_thread::get_id();
            g_log.inCall = true;
            g_log.pending.clear();
            g_log.dropped = 0;
        }
        sendText(WireTag::kBegin, call);
    }

    // The call has returned: what it logged goes with its step.
    std::vector<LogLine> endCall(size_t *dropped = nullptr) {
        std::lock_guard<std::mutex> guard(g_log.lock);
        g_log.inCall = false;
        std::vector<LogLine> lines;
        lines.swap(g_log.pending);
        if (dropped != nullptr) {
            *dropped = g_log.dropped;
        }
        return lines;
    }

    void takeLog(Step *step) {
        size_t dropped = 0;
        step->log = endCall(&dropped);
        for (const LogLine &line : step->log) {
            if (line.length < 0 || static_cast<size_t>(line.length) != line.text.size()) {
                step->notes.push_back("a log line's length, " + std::to_string(line.length) +
                                      ", is not its " + std::to_string(line.text.size()) +
                                      " characters");
            }
        }
        if (dropped > 0) {
            step->notes.push_back(std::to_string(dropped) + " more log lines not kept");
        }
    }

    Step pluginStep(const char *operation, const std::string &what, int32_t code,
                    const ErrorText &error) {
        Step step;
        step.operation = operation;
        step.what = what;
        step.kind = StepKind::kPluginCode;
        step.code = code;
        step.failed = code != PLUGIN_OK;
        takeLog(&step);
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

    StatusText displayStatus(OM_uint32 status, int32_t type, Step *step) {
        StatusText described;
        described.asked = true;
        OM_uint32 minor = 0;
        OM_uint32 messageContext = 0;
        gss_buffer_desc text = {0, nullptr};
        begin("gss_display_status");
        described.displayMajor = plugin_.ops.gss_display_status(&minor, status, type, GSS_C_NO_OID,
                                                                &messageContext, &text);
        endCall();
        if (described.displayMajor == GSS_S_COMPLETE && text.value != nullptr) {
            described.delivered = true;
            described.text =
                boundedText(static_cast<const char *>(text.value),
                            static_cast<int64_t>(std::min<uint64_t>(text.length, kMaxLoggedText)));
            // The length counts the terminating zero.
            if (text.length != described.text.size() + 1) {
                step->notes.push_back("a status text's length, " + lengthText(text.length) +
                                      ", is not its " + std::to_string(described.text.size()) +
                                      " characters and the terminating zero");
            }
        }
        OM_uint32 releaseMinor = 0;
        begin("gss_release_buffer (a status text)");
        plugin_.ops.gss_release_buffer(&releaseMinor, &text);
        endCall();
        return described;
    }

    Step gssStep(const char *operation, const std::string &what, OM_uint32 major, OM_uint32 minor) {
        Step step;
        step.operation = operation;
        step.what = what;
        step.kind = StepKind::kGssStatus;
        step.major = major;
        step.minorWritten = minor != kMinorNotWritten;
        step.minor = step.minorWritten ? minor : 0;
        step.failed = isGssError(major);
        takeLog(&step);
        // A host asks for the texts of what failed; the log lines came first, so they stay apart.
        if (step.failed) {
            step.majorText = displayStatus(major, GSS_C_GSS_CODE, &step);
        }
        if (step.minorWritten) {
            step.minorText = displayStatus(minor, GSS_C_MECH_CODE, &step);
        }
        return step;
    }

    static std::string lengthText(uint64_t length) {
        return std::to_string(length) + (length == 1 ? " byte" : " bytes");
    }

    // Copies the first call's token when its length can be one; false when the library broke
    // the contract (the fault is sent), which ends the exchange.
    bool takeToken(Step *first, OM_uint32 major) {
        const gss_buffer_desc &token = handles_.token;
        bool answered = major == GSS_S_COMPLETE || major == GSS_S_CONTINUE_NEEDED;
        if (token.value != nullptr && token.length > kMaxTokenBytes) {
            first->notes.push_back("output_token claims " + lengthText(token.length) +
                                   "; not copied");
            faults_.push_back("gss_init_sec_context's output_token claims " +
                              lengthText(token.length) + ", more than the " +
                              std::to_string(kMaxTokenBytes) + " of the longest token there is");
            return false;
        }
        if (token.value != nullptr && token.length > 0) {
            SecretBytes record;
            encodeBytes(WireTag::kToken, static_cast<const unsigned char *>(token.value),
                        static_cast<size_t>(token.length), &record);
            deliver(record);
            first->notes.push_back("output_token: the authentication token, " +
                                   lengthText(token.length));
            return true;
        }
        if (answered) {
            faults_.push_back(std::string("gss_init_sec_context answered ") +
                              majorStatusName(major) + " without a token (output_token " +
                              (token.value == nullptr ? "has no value" : "is empty") + ")");
            return false;
        }
        return true;
    }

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
        if (buffer->value == nullptr) {
            return;
        }
        OM_uint32 minor = kMinorNotWritten;
        begin("gss_release_buffer");
        OM_uint32 major = plugin_.ops.gss_release_buffer(&minor, buffer);
        Step step = gssStep("gss_release_buffer", what, major, minor);
        noteStillSet(&step, buffer->value != nullptr || buffer->length != 0, "buffer");
        sendStep(step);
    }

    void sendText(WireTag tag, const std::string &text) {
        SecretBytes record;
        encodeText(tag, text, &record);
        deliver(record);
    }

    void sendStep(const Step &step) {
        SecretBytes record;
        encodeStep(step, &record);
        deliver(record);
        for (const std::string &fault : faults_) {
            sendText(WireTag::kFault, fault);
        }
        faults_.clear();
    }

    void deliver(const SecretBytes &record) {
        if (delivered_ && !sink_.deliver(sink_.context, record)) {
            delivered_ = false;
        }
    }

    // The connection's handles, as the host's variables hold them.
    struct Handles {
        gss_cred_id_t credential = GSS_C_NO_CREDENTIAL;
        gss_name_t name = GSS_C_NO_NAME;
        gss_ctx_id_t context = GSS_C_NO_CONTEXT;
        gss_buffer_desc token = {0, nullptr};
        gss_buffer_desc secondToken = {0, nullptr};
    };

    const ConnectionRequest &request_;
    RecordSink sink_;
    bool delivered_ = true;
    bool loaded_ = false;
    bool tableTaken_ = false;  // the table was whole and good when the entry point returned
    bool tableChangeSaid_ = false;
    ClientAuthFunctionTable tableSeen_ = {};
    Plugin plugin_;
    Handles handles_;
    std::vector<std::string> faults_;  // sent after the step they belong to
};

}  // namespace

void runConnection(const ConnectionRequest &request, const SecretBytes &secret, RecordSink sink) {
    {
        std::lock_guard<std::mutex> guard(g_log.lock);
        g_log.connectionThread = std::this_thread::get_id();
        g_log.inCall = false;
        g_log.strayCount = 0;
        g_log.strayShown.clear();
    }
    Connection connection(request, sink);
    OM_uint32 finalMajor = GSS_S_FAILURE;
    bool usable = connection.load();
    if (usable && connection.delivered()) {
        if (connection.makeCredential(secret) && (!request.hasTarget || connection.makeName())) {
            finalMajor = connection.establishContext();
        }
        connection.releaseAll();
        connection.terminate();
    }
    connection.recheckTable("after the last call");
    connection.reportStrayLogs();
    connection.unload();
    connection.recheckTable("after the unload");
    connection.finish(usable ? finalMajor : GSS_S_FAILURE);
}

}  // namespace qelvux::authhost
