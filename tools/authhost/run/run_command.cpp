// SPDX-License-Identifier: Apache-2.0
// run_command.cpp - everything that can be checked without the secret is checked first (the
// --out folder, the plug-in file); the credential is read before the plug-in is loaded, so a
// prompt comes first and a bad file costs nothing; the secret is wiped as soon as the connection
// is done.
#include "run/commands.h"

#include <stdio.h>

#include "child/connection_run.h"
#include "child/library_process.h"
#include "child/report_assembly.h"
#include "output/json_output.h"
#include "output/report_delivery.h"
#include "output/text_output.h"
#include "output/text_quote.h"
#include "platform/core_files.h"
#include "platform/end_signals.h"
#include "platform/platform.h"
#include "plugin_loader.h"
#include "run/credential_input.h"
#include "run/plugin_file.h"
#include "run/private_file.h"
#include "run/run_outcome.h"

namespace qelvux::authhost {
namespace {

constexpr char kDemoUser[] = "demo-user";
constexpr char kDemoPassword[] = "not-a-real-password";

const char *stdinSource() {
    return standardInputIsTerminal() ? "the prompt" : "standard input";
}

std::string sourceOf(const std::string &file) {
    return file == "-" ? stdinSource() : file;
}

bool readsStandardInput(const Options &options) {
    switch (options.credential) {
        case CredentialSource::kDemo:
            return false;
        case CredentialSource::kUserPassword:
            return !options.hasPasswordFile || options.passwordFile == "-";
        case CredentialSource::kAccessTokenFile:
        case CredentialSource::kApiKeyFile:
            return options.credentialFile == "-";
    }
    return false;
}

const char *secretName(uint32_t kind) {
    switch (kind) {
        case CRED_KIND_ACCESS_TOKEN:
            return "access token";
        case CRED_KIND_API_KEY:
            return "API key";
        default:
            return "password";
    }
}

// What the credential is and where it comes from, before anything is read.
void describeCredential(const Options &options, RunReport *report) {
    CredentialSummary &credential = report->credential;
    switch (options.credential) {
        case CredentialSource::kDemo:
            report->demo = true;
            credential.kind = CRED_KIND_USERID_PASSWORD;
            credential.user = kDemoUser;
            credential.source = "the built-in demo sample";
            break;
        case CredentialSource::kUserPassword:
            credential.kind = CRED_KIND_USERID_PASSWORD;
            credential.user = options.user;
            credential.source = sourceOf(options.hasPasswordFile ? options.passwordFile : "-");
            break;
        case CredentialSource::kAccessTokenFile:
            credential.kind = CRED_KIND_ACCESS_TOKEN;
            credential.source = sourceOf(options.credentialFile);
            break;
        case CredentialSource::kApiKeyFile:
            credential.kind = CRED_KIND_API_KEY;
            credential.source = sourceOf(options.credentialFile);
            break;
    }
}

// False with a message when the secret cannot be read.
bool gatherCredential(const Options &options, RunReport *report, SecretBytes *secret,
                      std::string *error) {
    CredentialSummary &credential = report->credential;
    bool ok = true;
    switch (options.credential) {
        case CredentialSource::kDemo:
            secret->append(kDemoPassword, sizeof kDemoPassword - 1);
            break;
        case CredentialSource::kUserPassword:
            ok = readPassword(options.user, options.passwordFile, secret, error);
            break;
        case CredentialSource::kAccessTokenFile:
            ok = readCredentialFile(options.credentialFile, "Access token: ", secret, error);
            break;
        case CredentialSource::kApiKeyFile:
            ok = readCredentialFile(options.credentialFile, "API key: ", secret, error);
            break;
    }
    if (!ok) {
        *error = std::string("cannot read the ") + secretName(credential.kind) + ": " + *error;
        return false;
    }
    credential.read = true;
    credential.secretLength = secret->size();
    // An empty pipe, an empty file or an unset variable piped in: a mistake far more often than
    // a test of the plug-in's empty case.
    if (secret->empty() && !report->demo && !options.allowEmptySecret) {
        *error = std::string("the ") + secretName(credential.kind) + " from " +
                 printableOrQuoted(credential.source) +
                 " is empty; give --allow-empty-secret to send an empty one on purpose";
        return false;
    }
    return true;
}

// Before the secret is read: a folder that cannot take the token must not cost a password.
bool checkOut(const Options &options, RunReport *report) {
    if (!options.hasOutPath) {
        return true;
    }
    std::string error;
    if (options.outPath == "-") {
        if (standardOutputIsTerminal()) {
            report->result = Outcome::kUsage;
            report->message =
                "--out - writes the raw token, secret included, to standard output, which is a "
                "terminal here; redirect it to a file or a program";
            return false;
        }
        if (!prepareStandardOutputForBytes()) {
            report->result = Outcome::kInputFailed;
            report->message = "cannot write the token to standard output in binary mode";
            return false;
        }
        return true;
    }
    if (!checkPrivateFileTarget(options.outPath, &error)) {
        report->result = Outcome::kInputFailed;
        report->message = "cannot write the token to --out: " + error;
        return false;
    }
    return true;
}

void writeOut(RunReport *report, bool quiet) {
    // A library that failed the check has no token worth keeping, whatever it handed over.
    if (!report->outRequested || !report->hasToken || report->result == Outcome::kLibraryFailed) {
        return;
    }
    std::string error;
    if (report->outPath == "-") {
        report->outWritten =
            fwrite(report->token.data(), 1, report->token.size(), stdout) == report->token.size() &&
            fflush(stdout) == 0;
        error = "standard output: the write failed";
    } else {
        if (!quiet) {
            setInterruptionLine("authhost: interrupted while the token was written; " +
                                printableOrQuoted(report->outPath) +
                                " was left as it was, and no other file\n");
        }
        report->outWritten =
            writePrivateFile(report->outPath, report->token.data(), report->token.size(), &error);
        setInterruptionLine("");
    }
    if (!report->outWritten && report->result == Outcome::kSuccess) {
        report->result = Outcome::kInputFailed;
        report->message = "cannot write the token to --out: " + error;
    }
}

// The text report goes out step by step while the library runs, so that what came before a
// crash or a hang is on the screen already.
void printStreamedStep(void *context, RunReport *report) {
    printRunProgress(static_cast<FILE *>(context), report);
}

bool deliverInProcess(void *context, const SecretBytes &records) {
    feedRecords(static_cast<ReportAssembly *>(context), records.data(), records.size());
    return true;
}

// False in the library's own process (a fork), which has nothing to report.
bool runLibrary(const Options &options, const SecretBytes &secret, FILE *streamTo,
                PluginFile *plugin, RunReport *report) {
    ConnectionRequest request;
    request.loadPath = options.inProcess ? report->pluginFile.path : pluginLoadPath(*plugin);
    request.pluginPath = report->pluginFile.path;
    request.kind = report->credential.kind;
    request.user = report->credential.user;
    request.hasTarget = report->hasTarget;
    request.target = report->target;
    request.mutual = report->mutual;

    ReportAssembly assembly;
    assembly.report = report;
    if (streamTo != nullptr) {
        printRunProgress(streamTo, report);
        assembly.onStep = printStreamedStep;
        assembly.context = streamTo;
    }
    if (options.inProcess) {
        report->connectionStarted = true;
        runConnection(request, secret, RecordSink{deliverInProcess, &assembly});
    } else if (!runWatchedConnection(request, secret, options.timeoutSeconds, &assembly)) {
        report->inLibraryProcess = true;
        return false;
    }
    if (report->interruptedBy != 0) {
        closePluginFile(plugin);
        return true;
    }
    if (!options.inProcess && !pluginFileUnchanged(*plugin)) {
        report->faults.insert(report->faults.begin(),
                              "the file changed while it was loaded; the SHA-256 shown may not "
                              "be of the code that ran");
    }
    closePluginFile(plugin);
    for (OtherModule &module : report->otherModules) {
        module.hashed = hashFileAt(module.path, &module.size, &module.sha256);
    }
    judgeRun(report);
    return true;
}

// Each check that fails ends the run with its outcome in the report.
void connect(const Options &options, FILE *streamTo, RunReport *report) {
    if (report->outRequested && !checkOut(options, report)) {
        return;
    }
    std::string error;
    if (report->pluginPath.empty()) {
        report->result = Outcome::kLoadFailed;
        report->message =
            "cannot load the plug-in: authhost cannot tell which folder it is in, so there is no "
            "default --plugin (is /proc mounted? /proc/self/exe names it); give --plugin PATH";
        return;
    }
    PluginFile plugin;
    if (!inspectPluginFile(report->pluginPath, &plugin, &error)) {
        report->result = Outcome::kLoadFailed;
        report->message = "cannot load the plug-in: " + error;
        return;
    }
    report->pluginFile = plugin.facts;
    report->pluginInspected = true;
    report->pluginPath = report->pluginFile.path;
    const LibraryImage &image = report->pluginFile.image;
    if (!image.loadableHere) {
        closePluginFile(&plugin);
        report->result = Outcome::kLoadFailed;
        report->message = "cannot load the plug-in: " + printableOrQuoted(report->pluginPath) +
                          " is " + image.description + ": " + image.problem;
        return;
    }
    if (!options.inProcess && !pluginLoadPathWorks(plugin, &error)) {
        closePluginFile(&plugin);
        report->result = Outcome::kLoadFailed;
        report->message = "cannot load the plug-in: " + error;
        return;
    }
    // A debugger needs the core file and the memory that --in-process is for.
    if (!options.inProcess) {
        keepSecretsOutOfCoreFiles();
    }
    SecretBytes secret;
    if (!gatherCredential(options, report, &secret, &error)) {
        closePluginFile(&plugin);
        report->result = Outcome::kInputFailed;
        report->message = error;
        return;
    }
    if (!runLibrary(options, secret, streamTo, &plugin, report)) {
        return;
    }
    secret.clear();
    if (report->interruptedBy == 0) {
        writeOut(report, options.quiet);
    }
}

}  // namespace

int runCommand(const Options &options) {
    RunReport report;
    report.pluginPath =
        options.hasPluginPath ? options.pluginPath : qelvux::host::defaultPluginPath();
    report.hasTarget = options.hasTarget;
    report.target = options.target;
    report.mutual = options.mutual;
    report.outRequested = options.hasOutPath;
    report.outPath = options.outPath;
    describeCredential(options, &report);

    // Text on a stream streams; JSON is one document at the end.
    FILE *streamTo = options.json ? nullptr : reportStream(options);
    connect(options, streamTo, &report);
    if (report.inLibraryProcess) {
        return kExitOk;
    }
    if (report.interruptedBy != 0) {
        // What was streamed stays; the verdict would be about a run that was cut short.
        if (streamTo != nullptr) {
            fflush(streamTo);
        }
        if (!options.quiet) {
            std::string step = report.currentCall.empty() ? "the start of the library's process"
                                                          : report.currentCall;
            fprintf(stderr, "authhost: interrupted during %s; the library's process was ended\n",
                    printableOrQuoted(step).c_str());
        }
        report.token.clear();
        endBySignal(report.interruptedBy);
    }
    if (report.result == Outcome::kUsage) {
        return finishReport(options, nullptr, report.result, report.message);
    }

    int status = deliverReport(options, report, options.json ? printRunJson : printRunText);
    // Checked at the end, when a pipe's writer has long had its chance. Said even with --quiet:
    // a real password must not vanish without a word.
    if (!readsStandardInput(options) && standardInputHasUnreadData()) {
        fprintf(stderr,
                "authhost: standard input was not read: %s; give --user NAME to send a password "
                "from it\n",
                report.demo ? "the demo uses its own sample credential"
                            : "the credential came from a file");
    }
    return status;
}

}  // namespace qelvux::authhost
