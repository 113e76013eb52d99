// SPDX-License-Identifier: Apache-2.0
// checker_test.cpp - authhost as the check of a deployed library: no broken library makes it
// report what did not happen. Each row is one fault, run in each output mode; the verdict, the
// step or fault named, and what reaches the terminal are checked.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>

#include "authhost_support.h"
#include "case_name.h"

namespace {

using qelvux::authhost::test::describe;
using qelvux::authhost::test::parseJson;
using qelvux::authhost::test::readFile;
using qelvux::authhost::test::Result;
using qelvux::authhost::test::runAuthhost;
using qelvux::authhost::test::scratchPath;
using qelvux::authhost::test::writeFile;

std::string brokenPath(const std::string &fault) {
    return std::string(AUTHHOST_BROKEN_PLUGIN_DIR) + "/" + fault + AUTHHOST_MODULE_SUFFIX;
}

// The first byte a terminal would act on, or -1: everything below 0x20 but a line end, and DEL.
int firstControlByte(const std::string &text) {
    for (char byte : text) {
        int c = static_cast<unsigned char>(byte);
        if ((c < 0x20 && c != '\n') || c == 0x7f) {
            return c;
        }
    }
    return -1;
}

// A sanitizer's own handler would report the fixture's deliberate crash as a finding; the
// library's process is to die of it instead, as it would in a normal build.
Result runAuthhostLettingItCrash(const std::vector<std::string> &args,
                                 const std::string &input = "", const char *exitIn = nullptr) {
    std::vector<std::string> command;
    if (exitIn != nullptr) {
        command.push_back(std::string("BROKEN_EXIT_IN=") + exitIn);
    }
    for (const char *name : {"ASAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const char *value = getenv(name);
        command.push_back(std::string(name) + "=" + (value != nullptr ? value : "") +
                          ":handle_segv=0");
    }
    command.push_back(qelvux::authhost::test::authhostPath());
    command.insert(command.end(), args.begin(), args.end());
    return qelvux::test::process_runner::run("/usr/bin/env", command, input);
}

enum class Mode { kQuiet, kText, kJson, kRawOut };

struct FaultCase {
    const char *name;  // the fault, and the library's file name unless library says otherwise
    int exitCode;
    const char *named;               // in the message of the result line and of standard error
    const char *lastStep = nullptr;  // the operation of the last step reported
    int steps = -1;                  // how many steps are reported, when not -1
    const char *lastCall = nullptr;  // the process's last call, when checked
    const char *library = nullptr;
    std::vector<std::string> args = {};
    std::string input = "";
    const char *exitIn = nullptr;  // BROKEN_EXIT_IN: the call the library dies in besides
    const char *note = nullptr;    // a note of one of the steps: the fault of one that passes
};

void PrintTo(const FaultCase &row, std::ostream *out) {
    *out << row.name;
}

// The rows live in broken_verdicts.cmake, which the Windows smoke runs as well.
const FaultCase kFaultCases[] = {
#include "broken_verdicts.inc"
};

std::vector<std::string> modeArgs(Mode mode) {
    switch (mode) {
        case Mode::kQuiet:
            return {"-q"};
        case Mode::kText:
            return {};
        case Mode::kJson:
            return {"--json"};
        case Mode::kRawOut:
            return {"--out", "-"};
    }
    return {};
}

class BrokenLibraries : public testing::TestWithParam<FaultCase> {};

TEST_P(BrokenLibraries, HaveTheirVerdictInEveryModeWithTheFaultNamed) {
    const FaultCase &c = GetParam();
    std::string library = brokenPath(c.library != nullptr ? c.library : c.name);
    ASSERT_TRUE(qelvux::authhost::test::fileExists(library)) << library;
    for (Mode mode : {Mode::kQuiet, Mode::kText, Mode::kJson, Mode::kRawOut}) {
        std::vector<std::string> args = {"--plugin", library};
        args.insert(args.end(), c.args.begin(), c.args.end());
        for (const std::string &arg : modeArgs(mode)) {
            args.push_back(arg);
        }
        Result result = runAuthhostLettingItCrash(args, c.input, c.exitIn);
        SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)));
        EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
        EXPECT_EQ(firstControlByte(result.err), -1) << describe(result);
        if (mode == Mode::kQuiet) {
            EXPECT_EQ(result.out, "") << describe(result);
            EXPECT_EQ(result.err, "") << describe(result);
            continue;
        }
        // A failed check is told on standard error too; a pass only in the report.
        const std::string &told =
            c.exitCode == 0 && mode != Mode::kRawOut ? result.out : result.err;
        EXPECT_NE(told.find(c.named), std::string::npos) << describe(result);
        if (c.note != nullptr && mode != Mode::kJson) {
            EXPECT_NE((mode == Mode::kRawOut ? result.err : result.out)
                          .find(std::string("\n     note:       ") + c.note + "\n"),
                      std::string::npos)
                << describe(result);
        }
        if (mode == Mode::kRawOut) {
            // A library that failed the check has no token worth writing.
            if (c.exitCode == 6) {
                EXPECT_EQ(result.out, "") << describe(result);
            }
            continue;
        }
        EXPECT_EQ(firstControlByte(result.out), -1) << describe(result);
        if (mode == Mode::kJson) {
            nlohmann::json report = parseJson(result.out);
            EXPECT_EQ(report["exitCode"], c.exitCode) << result.out;
            EXPECT_NE(report["message"].get<std::string>().find(c.named), std::string::npos)
                << result.out;
            // Each fault once, after the step it belongs to.
            std::vector<std::string> faults = report["faults"];
            std::sort(faults.begin(), faults.end());
            EXPECT_EQ(std::adjacent_find(faults.begin(), faults.end()), faults.end()) << result.out;
            if (c.lastStep != nullptr) {
                const nlohmann::json &steps = report["steps"];
                EXPECT_EQ(steps.empty() ? "" : steps.back()["operation"].get<std::string>(),
                          c.lastStep)
                    << result.out;
            }
            if (c.note != nullptr) {
                bool noted = false;
                for (const nlohmann::json &step : report["steps"]) {
                    for (const nlohmann::json &note : step["notes"]) {
                        noted = noted || note == c.note;
                    }
                }
                EXPECT_TRUE(noted) << c.note << " in " << result.out;
            }
            if (c.lastCall != nullptr) {
                EXPECT_EQ(report["process"]["lastCall"], c.lastCall) << result.out;
                EXPECT_EQ(report["process"]["completed"], true) << result.out;
            }
            if (c.steps >= 0) {
                EXPECT_EQ(report["steps"].size(), static_cast<size_t>(c.steps)) << result.out;
            }
        } else {
            EXPECT_NE(result.out.find("result      "), std::string::npos) << describe(result);
            if (c.exitCode != 0) {
                EXPECT_EQ(result.out.find("\nresult      the context is established"),
                          std::string::npos)
                    << "no forged success line may reach authhost's output: " << describe(result);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Checker, BrokenLibraries, testing::ValuesIn(kFaultCases),
                         qelvux::test::CaseName());

// What came before the death is kept and shown, step by step.
TEST(Checker, ACrashKeepsTheStepsBeforeIt) {
    Result result = runAuthhost({"--plugin", brokenPath("abort_in_init_sec_context")});
    EXPECT_EQ(result.exitCode, 6) << describe(result);
    EXPECT_NE(result.out.find(" 1 kvrsecClientAuthPluginInit     PLUGIN_OK (0)"), std::string::npos)
        << describe(result);
    EXPECT_NE(result.out.find(" 2 GenerateInitialCredential      PLUGIN_OK (0)"), std::string::npos)
        << describe(result);
    EXPECT_NE(result.out.find("process     was killed by signal 6"), std::string::npos)
        << describe(result);
    EXPECT_NE(result.out.find("during gss_init_sec_context (first call)"), std::string::npos)
        << describe(result);
}

TEST(Checker, AHangIsEndedAtTheTimeLimitAndNamed) {
    auto start = std::chrono::steady_clock::now();
    Result result =
        runAuthhost({"--plugin", brokenPath("hang_in_init_sec_context"), "--timeout", "1"});
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.exitCode, 6) << describe(result);
    EXPECT_NE(result.err.find("did not finish within 1 s; it hung during gss_init_sec_context "
                              "(first call)"),
              std::string::npos)
        << describe(result);
    // Generous: the point is that it ends, not how fast.
    EXPECT_LT(took, std::chrono::seconds(30));
}

TEST(Checker, TheTimeLimitTakesWholeSeconds) {
    for (const char *value : {"0", "-1", "1.5", "x", "3601", ""}) {
        Result result = runAuthhost({"--timeout", value});
        EXPECT_EQ(result.exitCode, 2) << value << ": " << describe(result);
        EXPECT_NE(result.err.find("--timeout takes whole seconds from 1 to 3600"),
                  std::string::npos)
            << describe(result);
    }
}

// The library's output is its own: captured and shown quoted, never mixed into the token or the
// JSON; a library that works otherwise still passes.
TEST(Checker, TheLibrarysOutputIsCapturedAndQuoted) {
    std::string library = brokenPath("writes_to_standard_output");
    Result raw = runAuthhost({"--plugin", library, "--out", "-"});
    EXPECT_EQ(raw.exitCode, 0) << describe(raw);
    EXPECT_EQ(raw.out.size(), 21u) << "the token alone: " << describe(raw);
    EXPECT_NE(raw.err.find("library     wrote 71 bytes to its standard output: \"result      the "
                           "context is established; forged by the library (exit 0)\\n\""),
              std::string::npos)
        << describe(raw);
    EXPECT_NE(raw.err.find("to its standard error: \"\\x1b[31mlibrary noise\\x1b[0m\\n\""),
              std::string::npos)
        << describe(raw);
    EXPECT_EQ(firstControlByte(raw.err), -1) << describe(raw);

    Result json = runAuthhost({"--plugin", library, "--json"});
    EXPECT_EQ(json.exitCode, 0) << describe(json);
    nlohmann::json report = parseJson(json.out);
    EXPECT_EQ(report["libraryStdout"]["bytes"], 71) << json.out;
    EXPECT_EQ(report["libraryStderr"]["text"], "\x1b[31mlibrary noise\x1b[0m\n") << json.out;
    EXPECT_EQ(report["process"]["watched"], true) << json.out;
    EXPECT_EQ(report["process"]["completed"], true) << json.out;
}

TEST(Checker, AMinorStatusOfAllOnesIsAValue) {
    Result result = runAuthhost({"--plugin", brokenPath("minor_all_ones"), "--json"});
    EXPECT_EQ(result.exitCode, 1) << describe(result);
    nlohmann::json report = parseJson(result.out);
    nlohmann::json first = report["steps"][2];
    EXPECT_EQ(first["operation"], "gss_init_sec_context") << result.out;
    EXPECT_EQ(first["minor"], 4294967295u) << result.out;
    // Each status described as the kind of code it is.
    EXPECT_EQ(first["majorText"], "broken") << result.out;
    EXPECT_EQ(first["minorText"], "broken minor") << result.out;
}

// authhost's notes on what a call did, which people read beside the codes: each row names one
// step (its operation and which of those calls) and gives its call text and all its notes.
struct NoteCase {
    const char *name;
    const char *library;  // a broken library, or null for the real plug-in
    std::vector<std::string> args;
    std::string input;
    const char *operation;
    int occurrence;    // 1 for the first call of operation
    const char *call;  // null: not checked
    std::vector<std::string> notes;
};

void PrintTo(const NoteCase &row, std::ostream *out) {
    *out << row.name;
}

const char kRealToken[] = "output_token: the authentication token, 47 bytes";
const char kBrokenToken[] = "output_token: the authentication token, 21 bytes";
const char kEstablished[] = "the context is established";
const char kWaits[] =
    "the plug-in waits for a second call; a host sends the token to the server now";
const char kMajorTextLength[] =
    "a status text's length, 6 bytes, is not its 6 characters and the terminating zero";
const char kMinorTextLength[] =
    "a status text's length, 12 bytes, is not its 12 characters and the terminating zero";

const NoteCase kNoteCases[] = {
    {"TableAsFilledIn",
     nullptr,
     {},
     "",
     "kvrsecClientAuthPluginInit",
     1,
     "interface version 2",
     {"table version 2, plug-in kind 1"}},
    {"OneCall",
     nullptr,
     {},
     "",
     "gss_init_sec_context",
     1,
     "first call: no target name, req_flags 0x0, no input token",
     {kRealToken, kEstablished}},
    {"MutualFirstCall",
     nullptr,
     {"--mutual"},
     "",
     "gss_init_sec_context",
     1,
     "first call: no target name, req_flags 0x2 (GSS_C_MUTUAL_FLAG), no input token",
     {kRealToken, kWaits}},
    {"MutualSecondCall",
     nullptr,
     {"--mutual"},
     "",
     "gss_init_sec_context",
     2,
     "second call, after the token exchange: no target name, no input token (there is no server "
     "here, and the plug-in does not read its reply)",
     {kEstablished}},
    {"OwnNameAsTarget",
     nullptr,
     {"--target", "QELVUXauth"},
     "",
     "gss_init_sec_context",
     1,
     "first call: the name handle for \"QELVUXauth\", req_flags 0x0, no input token",
     {kRealToken, kEstablished}},
    {"OtherTargetWithMutual",
     nullptr,
     {"--target", "nope", "--mutual"},
     "",
     "gss_init_sec_context",
     1,
     nullptr,
     {"the plug-in answers only to QELVUXauth, upper and lower case distinct"}},
    {"UserAndPasswordOfOneByte",
     nullptr,
     {"--user", "u"},
     "p",
     "GenerateInitialCredential",
     1,
     "user \"u\" (1 byte), password 1 byte",
     {}},
    {"EmptyUserAndPassword",
     nullptr,
     {"--user", "", "--allow-empty-secret"},
     "",
     "GenerateInitialCredential",
     1,
     "user \"\" (0 bytes), password 0 bytes",
     {"empty user ID: the plug-in puts one zero byte in its place",
      "empty password: the plug-in puts one zero byte in its place"}},
    {"ApiKey",
     nullptr,
     {"--api-key-file", "-"},
     "k",
     "GenerateInitialCredApiKey",
     1,
     "API key, 1 byte",
     {}},
    {"AccessToken",
     nullptr,
     {"--access-token-file", "-"},
     "tok",
     "GenerateInitialCredAccessToken",
     1,
     "access token, 3 bytes",
     {}},
    {"TokenReleased", nullptr, {}, "", "gss_release_buffer", 1, "the token", {}},
    {"ContextDeleted", nullptr, {}, "", "gss_delete_sec_context", 1, "the context", {}},
    {"NameReleased",
     nullptr,
     {"--target", "QELVUXauth"},
     "",
     "gss_release_name",
     1,
     "the name handle",
     {}},
    {"CredentialReleased", nullptr, {}, "", "gss_release_cred", 1, "the credential handle", {}},
    {"DoneInOneCallDespiteMutual",
     "done_in_one_call",
     {"--mutual"},
     "",
     "gss_init_sec_context",
     1,
     nullptr,
     {kBrokenToken, kEstablished, "done in one call although GSS_C_MUTUAL_FLAG was asked"}},
    {"FailedMutualCall",
     "minor_all_ones",
     {"--mutual"},
     "",
     "gss_init_sec_context",
     1,
     nullptr,
     {kMajorTextLength, kMinorTextLength}},
    {"ContextLeftOnFailure",
     "context_on_failure",
     {},
     "",
     "gss_init_sec_context",
     1,
     nullptr,
     {kMajorTextLength, "a context stays in the host's variable; it is deleted below"}},
    {"OneByteToken",
     "one_byte_token",
     {},
     "",
     "gss_init_sec_context",
     1,
     nullptr,
     {"output_token: the authentication token, 1 byte", kEstablished}},
    {"TokenTooLongToCopy",
     "huge_token_length",
     {},
     "",
     "gss_init_sec_context",
     1,
     nullptr,
     {"output_token claims 17592186044416 bytes; not copied", kEstablished}},
    {"TokenOnTheSecondCall",
     "asks_for_more_calls",
     {},
     "",
     "gss_init_sec_context",
     2,
     nullptr,
     {"output_token written on the second call, 0 bytes; a host expects none", kWaits}},
    {"SecondTokenReleased",
     "asks_for_more_calls",
     {},
     "",
     "gss_release_buffer",
     2,
     "the second call's output token",
     {}},
    {"ContextKept",
     "keeps_released_handles",
     {},
     "",
     "gss_delete_sec_context",
     1,
     nullptr,
     {"the host's context variable is still set after the release"}},
    {"NameKept",
     "keeps_released_handles",
     {"--target", "QELVUXauth"},
     "",
     "gss_release_name",
     1,
     nullptr,
     {"the host's name handle variable is still set after the release"}},
    {"CredentialKept",
     "keeps_released_handles",
     {},
     "",
     "gss_release_cred",
     1,
     nullptr,
     {"the host's credential handle variable is still set after the release"}},
    {"BufferLengthKept",
     "keeps_released_handles",
     {},
     "",
     "gss_release_buffer",
     1,
     nullptr,
     {"the host's buffer variable is still set after the release"}},
    {"LogLinesBeyondTheLimit",
     "too_many_log_lines",
     {},
     "",
     "GenerateInitialCredential",
     1,
     nullptr,
     {"1 more log lines not kept"}},
    {"LogLinesBeyondTheLimitInALaterCall",
     "too_many_log_lines",
     {},
     "",
     "gss_init_sec_context",
     1,
     nullptr,
     {"1 more log lines not kept", kBrokenToken, kEstablished}},
    {"LogLinesOfOddLengths",
     "odd_log_lines",
     {},
     "",
     "GenerateInitialCredential",
     1,
     nullptr,
     {"a log line's length, -1, is not its 0 characters",
      "a log line's length, 4, is not its 2 characters",
      "a log line's length, 5000, is not its 4096 characters"}},
    {"ErrorTextWithAZero",
     "odd_error_texts",
     {},
     "",
     "GenerateInitialCredential",
     1,
     nullptr,
     {"the error text's length, 5, is not its 2 characters"}},
    {"ErrorTextOfNegativeLength",
     "odd_error_texts",
     {"--target", "QELVUXauth"},
     "",
     "ProcessServerPrincipalName",
     1,
     nullptr,
     {"the error text's length, -1, is not its 0 characters"}},
    {"EmptyErrorText", "odd_error_texts", {}, "", "TerminatePlugin", 1, nullptr, {}},
};

class StepNotes : public testing::TestWithParam<NoteCase> {};

TEST_P(StepNotes, SayWhatTheCallDid) {
    const NoteCase &c = GetParam();
    std::vector<std::string> args = c.args;
    if (c.library != nullptr) {
        args.insert(args.begin(), {"--plugin", brokenPath(c.library)});
    }
    std::vector<std::string> jsonArgs = args;
    jsonArgs.push_back("--json");
    Result result = runAuthhost(jsonArgs, c.input);
    nlohmann::json report = parseJson(result.out);
    const nlohmann::json *step = nullptr;
    int seen = 0;
    for (const nlohmann::json &each : report["steps"]) {
        if (each["operation"] == c.operation && ++seen == c.occurrence) {
            step = &each;
        }
    }
    ASSERT_NE(step, nullptr) << describe(result);
    if (c.call != nullptr) {
        EXPECT_EQ((*step)["call"], c.call) << result.out;
    }
    EXPECT_EQ((*step)["notes"].get<std::vector<std::string>>(), c.notes) << result.out;

    Result text = runAuthhost(args, c.input);
    for (const std::string &note : c.notes) {
        EXPECT_NE(text.out.find("\n     note:       " + note + "\n"), std::string::npos)
            << describe(text);
    }
}

INSTANTIATE_TEST_SUITE_P(Checker, StepNotes, testing::ValuesIn(kNoteCases),
                         qelvux::test::CaseName());

// A status text "delivered" without a value is no text, whatever the code says.
TEST(Checker, AStatusTextWithoutAValueIsNone) {
    std::vector<std::string> args = {"--plugin", brokenPath("display_status_without_text")};
    Result text = runAuthhost(args);
    EXPECT_EQ(text.exitCode, 1) << describe(text);
    EXPECT_NE(text.out.find("\n     major text: none: gss_display_status answered GSS_S_COMPLETE "
                            "(0x00000000)\n"),
              std::string::npos)
        << describe(text);
    args.push_back("--json");
    Result json = runAuthhost(args);
    nlohmann::json report = parseJson(json.out);
    const nlohmann::json &step = report["steps"][2];
    ASSERT_EQ(step["operation"], "gss_init_sec_context") << json.out;
    EXPECT_TRUE(step["majorText"].is_null()) << json.out;
    EXPECT_TRUE(step["minorText"].is_null()) << json.out;
}

// Of the stray lines, the first three are shown, each with its thread and level.
TEST(Checker, StrayLogLinesShowTheFirstThree) {
    Result result = runAuthhost({"--plugin", brokenPath("logs_from_its_own_thread"), "--json"});
    std::vector<std::string> faults = parseJson(result.out)["faults"];
    ASSERT_FALSE(faults.empty()) << result.out;
    EXPECT_TRUE(std::regex_match(faults[0],
                                 std::regex("it called the log function [0-9]+ times outside the "
                                            "host's calls(; from another thread, level 2: "
                                            "\"background\"){3}")))
        << faults[0];
}

// The real plug-in's texts and lengths agree: no note says otherwise.
TEST(Checker, TheRealPluginsLengthsDrawNoNote) {
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"--target", "nope"}, {"--mutual"}, {}}) {
        std::vector<std::string> all = args;
        all.push_back("--json");
        Result result = runAuthhost(all);
        nlohmann::json report = parseJson(result.out);
        for (const nlohmann::json &step : report["steps"]) {
            for (const nlohmann::json &note : step["notes"]) {
                EXPECT_EQ(note.get<std::string>().find("length"), std::string::npos)
                    << note << " in " << result.out;
            }
        }
    }
}

// An error text read no further than its stated length, and the mismatch with its bytes noted.
TEST(Checker, ATextIsReadOnlyToItsStatedLength) {
    Result result = runAuthhost({"--plugin", brokenPath("unterminated_error_text"), "--json"});
    nlohmann::json step = parseJson(result.out)["steps"][1];
    EXPECT_EQ(step["errorText"], "abcde") << result.out;
    EXPECT_EQ(step["errorTextLength"], 5) << result.out;
}

// The plug-in needs only the C library; what else it brings in is named with its hash.
TEST(Checker, EveryOtherLibraryLoadedIsNamed) {
    Result result = runAuthhost({"--plugin", brokenPath("code_in_another_library"), "--json"});
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    nlohmann::json others = parseJson(result.out)["otherLibraries"];
    bool named = false;
    for (const nlohmann::json &other : others) {
        std::string path = other["path"];
        if (path.find("libauthhost_broken_real") != std::string::npos) {
            named = true;
            EXPECT_EQ(other["sha256"].get<std::string>().size(), 64u) << result.out;
        }
    }
    EXPECT_TRUE(named) << result.out;
    Result text = runAuthhost({"--plugin", brokenPath("code_in_another_library")});
    EXPECT_NE(text.out.find("also loaded "), std::string::npos) << describe(text);

    // The real plug-in brings in nothing, and carries the version and commit of the build that
    // made it, as authhost --version names them.
    Result plain = runAuthhost({"--json"});
    nlohmann::json report = parseJson(plain.out);
    EXPECT_EQ(report["otherLibraries"].size(), 0u) << plain.out;
    Result version = runAuthhost({"--version"});
    const std::string commitLine = "\ncommit ";
    size_t at = version.out.find(commitLine);
    ASSERT_NE(at, std::string::npos) << describe(version);
    std::string commit = version.out.substr(at + commitLine.size());
    commit.erase(commit.find_last_not_of("\r\n") + 1);
    EXPECT_EQ(report["pluginVersion"],
              report["authhost"].get<std::string>() + " (commit " + commit + ")")
        << plain.out;
    Result brokenText = runAuthhost({"--plugin", brokenPath("code_in_another_library")});
    EXPECT_NE(brokenText.out.find(", no version mark\n"), std::string::npos)
        << describe(brokenText);
}

// The loader's own message names things from the file: an undefined symbol's name is the
// library's to choose, control bytes and all.
TEST(Checker, TheLoadersMessageIsQuoted) {
    std::string bytes = readFile(brokenPath("undefined_symbol"));
    size_t at = bytes.find("brokenUndefinedXXXXSymbol");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at + 15, 4, "\x1b[2J");
    std::string library = scratchPath("undefined.so");
    writeFile(library, bytes);
    Result result = runAuthhost({"--plugin", library});
    EXPECT_EQ(result.exitCode, 3) << describe(result);
    EXPECT_NE(result.err.find("undefined symbol: brokenUndefined\\x1b[2JSymbol"), std::string::npos)
        << describe(result);
    EXPECT_EQ(firstControlByte(result.out + result.err), -1) << describe(result);
}

// The file's own header says what it is before any loader sees it.
TEST(Checker, AFileThatCannotBeLoadedHereIsNamedForWhatItIs) {
    std::string real = readFile(qelvux::authhost::test::pluginPath());
    ASSERT_GT(real.size(), 64u);
    // 16-bit header fields in the file's own byte order.
    bool bigEndian = real[5] == 2;
    auto setHalf = [bigEndian](std::string *bytes, size_t at, unsigned value) {
        (*bytes)[at + (bigEndian ? 1 : 0)] = static_cast<char>(value & 0xff);
        (*bytes)[at + (bigEndian ? 0 : 1)] = static_cast<char>(value >> 8);
    };
    std::string foreign = real;
#if defined(__x86_64__)
    setHalf(&foreign, 18, 183);
    const char *foreignName = "ELF 64-bit LSB shared object, AArch64";
#else
    setHalf(&foreign, 18, 62);
    const char *foreignName = "shared object, x86-64";
#endif
    std::string thirtyTwo = real;
    thirtyTwo[4] = 1;
    std::string executable = real;
    setHalf(&executable, 16, 2);
    std::string dll(512, '\0');
    dll[0] = 'M';
    dll[1] = 'Z';
    dll[0x3c] = static_cast<char>(0x80);
    dll.replace(0x80, 4, std::string("PE\0\0", 4));
    dll[0x84] = 0x4c;  // i386
    dll[0x85] = 0x01;
    dll[0x96] = 0x00;
    dll[0x97] = 0x20;  // a DLL
    dll[0x98] = 0x0b;  // PE32
    dll[0x99] = 0x01;
    const struct {
        const char *name;
        std::string bytes;
        std::string expected;
    } rows[] = {
        {"foreign", foreign, foreignName},
        {"thirty_two", thirtyTwo, "ELF 32-bit"},
        {"executable", executable, "executable, "},
        {"dll", dll, "is PE32 DLL, x86: a Windows library; this authhost loads ELF shared objects"},
        {"text", "this is not a shared library\n",
         "is not a library: it is not an ELF shared object"},
        {"empty", "", "is an empty file"},
    };
    for (const auto &row : rows) {
        std::string path = scratchPath(std::string(row.name) + ".so");
        writeFile(path, row.bytes);
        Result result = runAuthhost({"--plugin", path});
        EXPECT_EQ(result.exitCode, 3) << row.name << ": " << describe(result);
        EXPECT_NE(result.err.find(row.expected), std::string::npos)
            << row.name << ": " << describe(result);
        EXPECT_EQ(result.out.find("kvrsecClientAuthPluginInit"), std::string::npos)
            << "nothing is loaded: " << describe(result);
    }
}

TEST(Checker, AnOversizedFileIsRefusedUnread) {
    std::string path = scratchPath("sparse.so");
    writeFile(path, "");
    // Sparse, one byte over the cap: a file of any size beyond it is refused the same way,
    // without a byte of it read.
    ASSERT_EQ(truncate(path.c_str(), off_t{16} * 1024 * 1024 + 1), 0);
    Result result = runAuthhost({"--plugin", path});
    EXPECT_EQ(result.exitCode, 3) << describe(result);
    EXPECT_NE(result.err.find("16777217 bytes; a plug-in library is far smaller"),
              std::string::npos)
        << describe(result);
}

TEST(Checker, ANonRegularFileIsRefusedWithoutBlocking) {
    std::string fifo = scratchPath("plugin.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Result result = runAuthhost({"--plugin", fifo});
    EXPECT_EQ(result.exitCode, 3) << describe(result);
    EXPECT_NE(result.err.find("not a regular file"), std::string::npos) << describe(result);
}

// The file hashed is the file loaded: one renamed over its path while authhost waits for the
// password is not the one that runs.
// The file written over in place while authhost waits for the password, its size kept and its
// time put back: the bytes loaded are still the bytes hashed. Were the file itself loaded, its
// header, now zeros, would not load (exit 3).
TEST(Checker, AFileRewrittenInPlaceIsNotWhatRuns) {
    std::string library = scratchPath("QELVUXAUTH64.so");
    std::string fifo = scratchPath("password.fifo");
    std::string genuine = readFile(qelvux::authhost::test::pluginPath());
    writeFile(library, genuine);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string script =
        "\"$0\" --plugin \"$1\" --user alice --password-file \"$2\" --json > \"$2.out\" & "
        "exec 3> \"$2\"; t=$(stat -c %y \"$1\"); "
        "dd if=/dev/zero of=\"$1\" bs=64 count=1 conv=notrunc 2>/dev/null; touch -d \"$t\" \"$1\"; "
        "printf secret >&3; exec 3>&-; wait $!; echo $?; cat \"$2.out\"";
    Result result = qelvux::test::process_runner::run(
        "/bin/sh", {"-c", script, qelvux::authhost::test::authhostPath(), library, fifo}, "");
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(result.out.substr(0, 2), "0\n") << describe(result);
    EXPECT_EQ(readFile(library).substr(0, 64), std::string(64, '\0'));
    nlohmann::json report = parseJson(result.out.substr(result.out.find('\n') + 1));
    EXPECT_EQ(report["result"], "success") << result.out;
    EXPECT_EQ(report["faults"].size(), 0u) << result.out;
}

TEST(Checker, TheHashedFileIsTheLoadedFile) {
    std::string library = scratchPath("QELVUXAUTH64.so");
    std::string swapIn = scratchPath("swap.so");
    std::string fifo = scratchPath("password.fifo");
    writeFile(library, readFile(qelvux::authhost::test::pluginPath()));
    writeFile(swapIn, readFile(brokenPath("exit_in_init")));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // authhost hashes the file, then opens the FIFO for the password, which lets the writer's
    // open return; only then is the other library renamed over the path.
    const std::string script =
        "\"$0\" --plugin \"$1\" --user alice --password-file \"$3\" --json > \"$3.out\" & "
        "exec 3> \"$3\"; mv \"$2\" \"$1\"; printf secret >&3; exec 3>&-; wait $!; echo $?; "
        "cat \"$3.out\"";
    Result result = qelvux::test::process_runner::run(
        "/bin/sh", {"-c", script, qelvux::authhost::test::authhostPath(), library, swapIn, fifo},
        "");
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_EQ(result.out.substr(0, 2), "0\n") << describe(result);
    nlohmann::json report = parseJson(result.out.substr(result.out.find('\n') + 1));
    EXPECT_EQ(report["result"], "success") << result.out;
    EXPECT_EQ(report["pluginSize"], readFile(qelvux::authhost::test::pluginPath()).size())
        << result.out;
}

}  // namespace
