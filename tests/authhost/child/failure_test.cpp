// SPDX-License-Identifier: Apache-2.0
// failure_test.cpp - what goes wrong, with its message and exit status: the plug-in cannot be
// loaded (3), the plug-in refuses a step (1), a credential or --out file fails (4).
#include <gtest/gtest.h>
#include <string.h>

#include <regex>

#include "authhost_support.h"
#include "case_name.h"
#include "plugin_loader.h"

namespace {

using qelvux::authhost::test::describe;
using qelvux::authhost::test::fakePluginPath;
using qelvux::authhost::test::parseJson;
using qelvux::authhost::test::runAuthhost;
using qelvux::authhost::test::scratchPath;

// What the loader itself says about path, so authhost is held to passing it on unchanged.
std::string loaderMessage(const std::string &path) {
    qelvux::host::Plugin plugin;
    std::string error;
    if (qelvux::host::loadPlugin(path, nullptr, &plugin, &error)) {
        qelvux::host::unloadPlugin(&plugin);
        return std::string();
    }
    return error;
}

struct LoadCase {
    const char *name;
    std::string library;             // "{missing}" and "{text}" stand for scratch files
    const char *expected;            // when the loader accepts the library, authhost's own message
    const char *lastCall = nullptr;  // the library's process's last call, when it had one
};

// Named after its row: the default printer would dump the bytes, padding included.
void PrintTo(const LoadCase &row, std::ostream *out) {
    *out << row.name;
}

const LoadCase kLoadCases[] = {
    {"MissingFile", "{missing}", "cannot load the plug-in: {path}: No such file or directory"},
    {"NotALibrary", "{text}",
     "cannot load the plug-in: {path} is not a library: it is not an ELF shared object (no such "
     "header at its start)"},
    {"NoEntryPoint", "no_entry", nullptr, "the library's load (its initialisers run)"},
    {"EntryPointRefusesVersionTwo", "refusing",
     "cannot load the plug-in: {path}: kvrsecClientAuthPluginInit refused interface version 2: "
     "PLUGIN_ERR_VERSION (-26)",
     "the library's unload (its finalisers run)"},
    {"EmptyTableSlot", "empty_table",
     "cannot use the plug-in: it left the table's slot for QueryDefaultLogin empty",
     "the library's unload (its finalisers run)"},
};

class LoadFailures : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadFailures, ExitThreeWithTheLoadersMessage) {
    const LoadCase &c = GetParam();
    std::string path;
    if (c.library == "{missing}") {
        path = scratchPath("absent_QELVUXAUTH64.so");
    } else if (c.library == "{text}") {
        path = scratchPath("text.so");
        qelvux::authhost::test::writeFile(path, "this is not a shared library\n");
    } else {
        path = fakePluginPath(c.library);
        ASSERT_TRUE(qelvux::authhost::test::fileExists(path)) << path;
    }
    std::string message = c.expected != nullptr
                              ? std::regex_replace(c.expected, std::regex("\\{path\\}"), path)
                              : "cannot load the plug-in: " + loaderMessage(path);
    ASSERT_NE(message, "cannot load the plug-in: ");
    if (c.library == "no_entry") {
        EXPECT_NE(message.find("no entry point kvrsecClientAuthPluginInit"), std::string::npos);
    }

    qelvux::authhost::test::Result result = runAuthhost({"--plugin", path});
    EXPECT_EQ(result.exitCode, 3) << describe(result);
    EXPECT_EQ(result.err, "authhost: " + message + "\n") << describe(result);
    EXPECT_NE(result.out.find("result      " + message + " (exit 3)"), std::string::npos)
        << describe(result);
    EXPECT_EQ(result.out.find("GenerateInitialCredential"), std::string::npos)
        << "nothing runs without a usable plug-in";

    nlohmann::json json = parseJson(runAuthhost({"--plugin", path, "--json"}).out);
    EXPECT_EQ(json.at("result").get<std::string>(), "load-failure");
    EXPECT_EQ(json.at("message").get<std::string>(), message);
    EXPECT_EQ(json.at("exitCode").get<long long>(), 3);
    // What was loaded is unloaded; what was not is left alone.
    if (c.lastCall != nullptr) {
        EXPECT_EQ(json.at("process").at("lastCall").get<std::string>(), c.lastCall);
    }
}

INSTANTIATE_TEST_SUITE_P(Run, LoadFailures, testing::ValuesIn(kLoadCases),
                         qelvux::test::CaseName());

struct RefusalCase {
    const char *name;
    std::vector<std::string> args;  // "{file}" stands for a file holding fileContent
    std::string fileContent;
    std::string input;
    const char *operation;
    const char *status;     // codeName or majorName
    const char *errorText;  // null: none
    const char *logLine;    // null: none
    const char *hint;       // authhost's own sentence after the plug-in's, or null
};

void PrintTo(const RefusalCase &row, std::ostream *out) {
    *out << row.name;
}

const char kBadNameLine[] =
    "QELVUXauth::kvrvux_gss_init_sec_context error: kvrvux_gss_init_sec_context: Principle name "
    "mismatch";

const char kOwnName[] = "the plug-in answers only to QELVUXauth, upper and lower case distinct";

const RefusalCase kRefusalCases[] = {
    {"ApiKeyTooLong",
     {"--api-key-file", "-"},
     "",
     std::string(8193, 'k'),
     "GenerateInitialCredApiKey",
     "PLUGIN_ERR_PASSWORD",
     "GenerateInitialCredApiKey: access token too long",
     nullptr,
     "the API key has 8193 bytes; at most 8192 are taken"},
    // The user ID at its limit is not the one to blame.
    {"PasswordTooLongBesideTheLongestUser",
     {"--user", std::string(1064, 'u')},
     "",
     std::string(1065, 'p'),
     "GenerateInitialCredential",
     "PLUGIN_ERR_PASSWORD",
     "GenerateInitialCredential: password too long",
     nullptr,
     "the password has 1065 bytes; at most 1064 are taken"},
    {"EmptyTarget",
     {"--target", ""},
     "",
     "",
     "ProcessServerPrincipalName",
     "PLUGIN_ERR_PRINCIPAL",
     nullptr,
     nullptr,
     kOwnName},
    {"TargetInLowerCase",
     {"--target", "qelvuxauth"},
     "",
     "",
     "gss_init_sec_context",
     "GSS_S_BAD_NAME",
     nullptr,
     kBadNameLine,
     kOwnName},
    {"TargetPrefix",
     {"--target", "QELVUX"},
     "",
     "",
     "gss_init_sec_context",
     "GSS_S_BAD_NAME",
     nullptr,
     kBadNameLine,
     kOwnName},
    {"TargetWithOneMoreLetter",
     {"--target", "QELVUXauthX", "--mutual"},
     "",
     "",
     "gss_init_sec_context",
     "GSS_S_BAD_NAME",
     nullptr,
     kBadNameLine,
     kOwnName},
};

class Refusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, ExitOneNameTheStepAndStillReleaseWhatWasMade) {
    const RefusalCase &c = GetParam();
    std::string file = scratchPath("credential");
    qelvux::authhost::test::writeFile(file, c.fileContent);
    std::vector<std::string> args;
    for (const std::string &arg : c.args) {
        args.push_back(arg == "{file}" ? file : arg);
    }
    qelvux::authhost::test::Result result = runAuthhost(args, c.input);
    EXPECT_EQ(result.exitCode, 1) << describe(result);
    EXPECT_EQ(
        result.err.rfind(std::string("authhost: ") + c.operation + " refused: " + c.status, 0), 0u)
        << describe(result);
    EXPECT_NE(result.out.find(std::string(c.operation) + " "), std::string::npos);
    EXPECT_NE(result.out.find("  FAILED\n"), std::string::npos) << describe(result);
    if (c.hint != nullptr) {
        EXPECT_NE(result.err.find(std::string("; ") + c.hint + "\n"), std::string::npos)
            << describe(result);
        EXPECT_NE(result.out.find(std::string("note:       ") + c.hint + "\n"), std::string::npos)
            << describe(result);
    }
    if (c.errorText != nullptr) {
        EXPECT_NE(result.out.find(std::string("error text: \"") + c.errorText + "\", length " +
                                  std::to_string(strlen(c.errorText))),
                  std::string::npos)
            << describe(result);
    }

    args.push_back("--json");
    nlohmann::json json = parseJson(runAuthhost(args, c.input).out);
    EXPECT_EQ(json.at("result").get<std::string>(), "refused");
    EXPECT_EQ(json.at("exitCode").get<long long>(), 1);
    const nlohmann::json &steps = json.at("steps");
    ASSERT_GE(steps.size(), 2u);
    const nlohmann::json *failed = nullptr;
    for (const nlohmann::json &step : steps) {
        if (!step.at("ok").get<bool>()) {
            ASSERT_EQ(failed, nullptr) << "one step fails";
            failed = &step;
        }
    }
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ((*failed).at("operation").get<std::string>(), c.operation);
    EXPECT_EQ((*failed).at("notes").get<std::vector<std::string>>(),
              c.hint != nullptr ? std::vector<std::string>{c.hint} : std::vector<std::string>{})
        << "the plug-in's own texts and lengths agree, so the hint is the only note";
    const nlohmann::json &status =
        failed->contains("codeName") ? (*failed).at("codeName") : (*failed).at("majorName");
    EXPECT_EQ(status.get<std::string>(), c.status);
    if (failed->contains("codeName")) {
        EXPECT_EQ((*failed).at("errorText").is_null(), c.errorText == nullptr);
        if (c.errorText != nullptr) {
            EXPECT_EQ((*failed).at("errorText").get<std::string>(), c.errorText);
        }
    } else {
        EXPECT_EQ((*failed).at("majorText").get<std::string>(),
                  "QELVUXauth plugin encounted an error")
            << "gss_display_status describes the major status";
        EXPECT_NE(result.out.find("\n     major text: \"QELVUXauth plugin encounted an error\"\n"),
                  std::string::npos)
            << describe(result);
        EXPECT_TRUE((*failed).at("minor").is_null()) << "a refused name sets no minor status";
    }
    const nlohmann::json &log = (*failed).at("log");
    if (c.logLine != nullptr) {
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].at("level").get<long long>(), 2);
        EXPECT_EQ(log[0].at("text").get<std::string>(), c.logLine);
        EXPECT_EQ(log[0].at("length").get<long long>(), static_cast<long long>(strlen(c.logLine)));
    } else {
        EXPECT_TRUE(log.empty());
    }
    // Whatever the refusal, the handles made before it go back and the plug-in is terminated.
    bool madeCredential =
        (*failed).at("operation").get<std::string>() != steps[1].at("operation").get<std::string>();
    bool releasedCredential = false;
    for (const nlohmann::json &step : steps) {
        releasedCredential |= step.at("operation").get<std::string>() == "gss_release_cred";
    }
    EXPECT_EQ(releasedCredential, madeCredential);
    EXPECT_EQ(steps.back().at("operation").get<std::string>(), "TerminatePlugin");
    EXPECT_TRUE(json.at("token").is_null());
}

INSTANTIATE_TEST_SUITE_P(Run, Refusals, testing::ValuesIn(kRefusalCases), qelvux::test::CaseName());

struct InputCase {
    const char *name;
    std::vector<std::string> args;  // "{missing}" stands for a file that does not exist
    std::string input;
    const char *message;  // the start of the message after "authhost: "
};

void PrintTo(const InputCase &row, std::ostream *out) {
    *out << row.name;
}

const InputCase kInputCases[] = {
    {"MissingAccessTokenFile",
     {"--access-token-file", "{missing}"},
     "",
     "cannot read the access token: {missing}: No such file or directory"},
    {"MissingApiKeyFile",
     {"--api-key-file", "{missing}"},
     "",
     "cannot read the API key: {missing}: No such file or directory"},
    {"CredentialFileIsAFolder", {"--api-key-file", "{folder}"}, "", "cannot read the API key: "},
    {"OutIntoAMissingFolder",
     {"--out", "{missing}/token.bin"},
     "",
     "cannot write the token to --out: {missing}/token.bin: No such file or directory"},
};

class InputErrors : public testing::TestWithParam<InputCase> {};

std::string replaceAll(std::string text, const std::string &from, const std::string &to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

TEST_P(InputErrors, ExitFourWithTheFileAndTheReason) {
    const InputCase &c = GetParam();
    std::string missing = scratchPath("missing");
    const std::string &folder = qelvux::test::scratchFolder();
    std::vector<std::string> args;
    for (const std::string &arg : c.args) {
        args.push_back(replaceAll(replaceAll(arg, "{missing}", missing), "{folder}", folder));
    }
    std::string message = replaceAll(c.message, "{missing}", missing);
    qelvux::authhost::test::Result result = runAuthhost(args, c.input);
    EXPECT_EQ(result.exitCode, 4) << describe(result);
    EXPECT_EQ(result.err.rfind("authhost: " + message, 0), 0u) << describe(result);
    args.push_back("--json");
    nlohmann::json json = parseJson(runAuthhost(args, c.input).out);
    EXPECT_EQ(json.at("result").get<std::string>(), "input-error");
    EXPECT_EQ(json.at("message").get<std::string>().rfind(message, 0), 0u)
        << json.at("message").get<std::string>();
    EXPECT_EQ(json.at("exitCode").get<long long>(), 4);
}

INSTANTIATE_TEST_SUITE_P(Run, InputErrors, testing::ValuesIn(kInputCases),
                         qelvux::test::CaseName());

TEST(InputErrors, AnUnreadableCredentialLoadsNothing) {
    qelvux::authhost::test::Result result =
        runAuthhost({"--access-token-file", scratchPath("missing"), "--json"});
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_TRUE(parseJson(result.out).at("steps").empty()) << describe(result);
}

}  // namespace
