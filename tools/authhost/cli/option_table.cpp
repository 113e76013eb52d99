// SPDX-License-Identifier: Apache-2.0
// option_table.cpp - authhost's options as one table, and the parser that reads the command line with
// it; every mistake gets a message naming it.
#include "cli/option_table.h"

#include <string.h>

#include <vector>

#ifdef _WIN32
#define AUTHHOST_LIBRARY "QELVUXAUTH64.dll"
#else
#define AUTHHOST_LIBRARY "QELVUXAUTH64.so"
#endif
// The timeout's bounds as model/options.h defines them, spelled out in --help.
#define AUTHHOST_TEXT_OF_VALUE(value) #value
#define AUTHHOST_TEXT_OF(value) AUTHHOST_TEXT_OF_VALUE(value)

namespace qelvux::authhost {
namespace {

constexpr char kStandardInput[] = "a file name, or - for standard input";

std::string takeTimeout(Options *options, const std::string &value) {
    int seconds = 0;
    for (char c : value) {
        if (c < '0' || c > '9' || seconds > kMaxTimeoutSeconds) {
            seconds = -1;
            break;
        }
        seconds = seconds * 10 + (c - '0');
    }
    if (value.empty() || seconds < 1 || seconds > kMaxTimeoutSeconds) {
        return "--timeout takes whole seconds from 1 to " + std::to_string(kMaxTimeoutSeconds);
    }
    options->timeoutSeconds = seconds;
    return std::string();
}

#define AUTHHOST_TIMEOUT_RANGE                                                             \
    "(1 to " AUTHHOST_TEXT_OF(AUTHHOST_MAX_TIMEOUT_SECONDS) "; default " AUTHHOST_TEXT_OF( \
        AUTHHOST_DEFAULT_TIMEOUT_SECONDS) ")"

constexpr OptionRow kOptions[] = {
    {"--user", "NAME",
     "authenticate as NAME with a password, read from\n"
     "standard input when that is not a terminal (all\n"
     "of it, less one final line end), else typed at a\n"
     "prompt on the terminal without echo",
     nullptr, &Options::user, nullptr, false, nullptr,
     "Credential (one of them; with none, a demo runs with a sample credential)",
     CredentialSource::kUserPassword},
    {"--password-file", "FILE",
     "with --user: the password from FILE (- for\n"
     "standard input)",
     &Options::hasPasswordFile, &Options::passwordFile, kStandardInput},
    {"--access-token-file", "FILE",
     "the access token in FILE (- for standard\n"
     "input, or a prompt when that is a terminal)",
     nullptr, &Options::credentialFile, kStandardInput, false, nullptr, nullptr,
     CredentialSource::kAccessTokenFile},
    {"--api-key-file", "FILE", "the API key in FILE, read the same way", nullptr,
     &Options::credentialFile, kStandardInput, false, nullptr, nullptr,
     CredentialSource::kApiKeyFile},
    {"--allow-empty-secret", nullptr,
     "send an empty password, token or key; without it\n"
     "an empty one is an error (exit 4)",
     &Options::allowEmptySecret},
    {"--plugin", "PATH",
     "the library to load, exactly that file (a bare name\n"
     "is a file in the current folder); default:\n" AUTHHOST_LIBRARY " beside authhost",
     &Options::hasPluginPath, &Options::pluginPath, "a file name", false, nullptr, "Connection"},
    {"--target", "NAME",
     "the server principal name; the plug-in answers only\n"
     "to QELVUXauth; default: none, which it answers\n"
     "with its own name",
     &Options::hasTarget, &Options::target},
    {"--mutual", nullptr,
     "ask for mutual authentication: two\n"
     "gss_init_sec_context calls",
     &Options::mutual},
    {"--timeout", "SECONDS",
     "end the library's process when the connection has\n"
     "not finished after SECONDS " AUTHHOST_TIMEOUT_RANGE ";\n"
     "time while authhost is stopped (Ctrl-Z) does not\n"
     "count",
     nullptr, nullptr, nullptr, false, nullptr, nullptr, CredentialSource::kDemo, Command::kRun,
     takeTimeout},
    {"--in-process", nullptr,
     "run the library inside authhost itself, to step\n"
     "through it in a debugger; a crash or an exit there\n"
     "ends authhost, and no time limit applies",
     &Options::inProcess},
    {"--out", "FILE",
     "write the raw token to FILE, a new file only its\n"
     "owner may read, renamed over FILE; a failure or an\n"
     "interrupt leaves the old file and no new one; -\n"
     "writes it to standard output and the report to\n"
     "standard error",
     &Options::hasOutPath, &Options::outPath, "a file name, or - for standard output", false,
     nullptr, "Output"},
    {"--json", nullptr, "the report as one JSON document", &Options::json, nullptr, nullptr, true},
    {"--reveal-secret", nullptr,
     "show the secret's bytes; without it they never\n"
     "appear (the JSON hex has them zeroed)",
     &Options::revealSecret, nullptr, nullptr, true},
    {"--quiet", nullptr, "print nothing; only the exit status tells", &Options::quiet, nullptr,
     nullptr, true, "-q"},
    {"--help", nullptr, "display this help and exit", nullptr, nullptr, nullptr, false, "-h",
     nullptr, CredentialSource::kDemo, Command::kHelp},
    {"--version", nullptr, "output version information and exit", nullptr, nullptr, nullptr, false,
     "-V", nullptr, CredentialSource::kDemo, Command::kVersion},
};

const OptionRow *findOption(const std::string &name) {
    for (const OptionRow &option : kOptions) {
        if (name == option.name || (option.shortName != nullptr && name == option.shortName)) {
            return &option;
        }
    }
    return nullptr;
}

bool looksLikePasswordOption(const std::string &name) {
    return name == "--password" || name == "-p" || name == "--passwd" || name == "--pass" ||
           name == "--pw";
}

// Empty when the option was taken.
std::string take(const OptionRow &option, const std::string &value, Options *options) {
    if (option.chooses != CredentialSource::kDemo) {
        if (options->credential != CredentialSource::kDemo) {
            return "give one credential only: --user, --access-token-file or --api-key-file";
        }
        options->credential = option.chooses;
    }
    if (option.needs != nullptr && value.empty()) {
        return std::string(option.name) + " needs " + option.needs;
    }
    if (option.given != nullptr) {
        options->*option.given = true;
    }
    if (option.value != nullptr) {
        options->*option.value = value;
    }
    // --help wins wherever it stands.
    if (option.command != Command::kRun && options->command != Command::kHelp) {
        options->command = option.command;
    }
    return option.take != nullptr ? option.take(options, value) : std::string();
}

// The command the arguments that are no options name.
std::string takeCommand(const std::vector<std::string> &positional, Options *options) {
    if (options->command != Command::kRun || positional.empty()) {
        return std::string();
    }
    if (positional[0] != "decode") {
        return "unexpected argument " + positional[0] +
               " (the only command is decode; authhost --help tells more)";
    }
    options->command = Command::kDecode;
    if (positional.size() < 2) {
        return "decode needs a token file, or - for standard input";
    }
    if (positional.size() > 2) {
        return "decode takes one token file; unexpected " + positional[2];
    }
    options->decodeFile = positional[1];
    return std::string();
}

// The options that do not go together.
std::string checkTogether(const std::vector<const OptionRow *> &seen, const Options &options) {
    for (const OptionRow *option : seen) {
        if (options.command == Command::kDecode && !option->forDecode) {
            return std::string(option->name) + " has no meaning with decode";
        }
    }
    if (options.hasPasswordFile && options.credential != CredentialSource::kUserPassword &&
        options.command == Command::kRun) {
        return "--password-file goes with --user NAME";
    }
    if (options.quiet && options.json) {
        return "--quiet prints nothing, so --json has nothing to format";
    }
    return std::string();
}

ParsedOptions failure(const std::string &error) {
    ParsedOptions parsed;
    parsed.error = error;
    return parsed;
}

}  // namespace

std::span<const OptionRow> optionRows() {
    return kOptions;
}

ParsedOptions parseOptions(const std::vector<std::string> &arguments) {
    Options options;
    std::vector<std::string> positional;
    std::vector<const OptionRow *> seen;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = argument;
        bool hasInlineValue = false;
        std::string value;
        size_t equals = argument.find('=');
        // Whatever the dashes, what follows "=" may be a password typed in the wrong place: it
        // is never echoed.
        if (equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            hasInlineValue = true;
        }
        if (looksLikePasswordOption(name)) {
            return failure(
                "a password is never taken from the command line, where other users and the "
                "shell history can see it; use --user NAME and give the password on standard "
                "input or at the prompt");
        }
        const OptionRow *option = findOption(name);
        if (option == nullptr) {
            return failure("unknown option " + name + " (authhost --help lists them)");
        }
        if (option->argument != nullptr) {
            if (!hasInlineValue) {
                if (i + 1 >= arguments.size()) {
                    return failure(name + " needs a value");
                }
                value = arguments[++i];
            }
        } else if (hasInlineValue) {
            return failure(name + " takes no value");
        }
        for (const OptionRow *earlier : seen) {
            if (earlier == option) {
                return failure(name + " is given twice");
            }
        }
        seen.push_back(option);
        std::string error = take(*option, value, &options);
        if (!error.empty()) {
            return failure(error);
        }
    }
    std::string error = takeCommand(positional, &options);
    if (error.empty()) {
        error = checkTogether(seen, options);
    }
    if (!error.empty()) {
        return failure(error);
    }
    ParsedOptions parsed;
    parsed.ok = true;
    parsed.options = options;
    return parsed;
}

}  // namespace qelvux::authhost
