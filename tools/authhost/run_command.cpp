// run_command.cpp - the credential is read before the plug-in is loaded, so a prompt comes first
// and a bad file costs nothing; the secret is wiped as soon as the connection is done.
#include "run_command.h"

#include <stdio.h>

#include "connection_run.h"
#include "credential_input.h"
#include "exit_codes.h"
#include "json_output.h"
#include "platform.h"
#include "plugin_loader.h"
#include "text_output.h"

namespace authhost {
namespace {

constexpr char kDemoUser[] = "demo-user";
constexpr char kDemoPassword[] = "not-a-real-password";

const char *stdinSource() {
    return standardInputIsTerminal() ? "the prompt" : "standard input";
}

// False with a message when the secret cannot be read.
bool gatherCredential(const Options &options, RunReport *report, SecretBytes *secret,
                      std::string *error) {
    CredentialSummary &credential = report->credential;
    switch (options.credential) {
        case CredentialSource::Demo:
            report->demo = true;
            credential.kind = CRED_KIND_USERID_PASSWORD;
            credential.user = kDemoUser;
            credential.source = "the built-in demo sample";
            secret->append(kDemoPassword, sizeof kDemoPassword - 1);
            return true;
        case CredentialSource::UserPassword:
            credential.kind = CRED_KIND_USERID_PASSWORD;
            credential.user = options.user;
            credential.source = stdinSource();
            if (!readPassword(options.user, secret, error)) {
                *error = "cannot read the password: " + *error;
                return false;
            }
            return true;
        case CredentialSource::AccessTokenFile:
        case CredentialSource::ApiKeyFile: {
            bool accessToken = options.credential == CredentialSource::AccessTokenFile;
            credential.kind = accessToken ? CRED_KIND_ACCESS_TOKEN : CRED_KIND_API_KEY;
            credential.source =
                options.credentialFile == "-" ? stdinSource() : options.credentialFile;
            if (!readCredentialFile(options.credentialFile,
                                    accessToken ? "Access token: " : "API key: ", secret, error)) {
                *error = std::string("cannot read the ") +
                         (accessToken ? "access token" : "API key") + ": " + *error;
                return false;
            }
            return true;
        }
    }
    return false;
}

void writeOut(RunReport *report) {
    if (!report->outRequested || !report->hasToken) {
        return;
    }
    std::string error;
    report->outWritten =
        writePrivateFile(report->outPath, report->token.data(), report->token.size(), &error);
    if (!report->outWritten && report->exitCode == kExitOk) {
        report->result = RunResult::InputFailed;
        report->message = "cannot write the token to --out: " + error;
        report->exitCode = kExitInput;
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

    SecretBytes secret;
    std::string error;
    if (gatherCredential(options, &report, &secret, &error)) {
        report.credential.secretLength = secret.size();
        runConnection(secret, &report);
        secret.clear();
        writeOut(&report);
    } else {
        report.result = RunResult::InputFailed;
        report.message = error;
        report.exitCode = kExitInput;
    }

    if (options.json) {
        printRunJson(stdout, report, options.revealSecret);
    } else {
        printRunText(stdout, report, options.revealSecret);
    }
    fflush(stdout);
    if (report.exitCode != kExitOk) {
        fprintf(stderr, "authhost: %s\n", report.message.c_str());
    }
    return report.exitCode;
}

}  // namespace authhost
