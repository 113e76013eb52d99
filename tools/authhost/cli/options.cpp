// SPDX-License-Identifier: Apache-2.0
// options.cpp - parses authhost's command line; every mistake gets a message naming it.
#include "cli/options.h"

#include <string.h>

#include <vector>

namespace qelvux::authhost {
namespace {

enum class Id {
    kPlugin,
    kUser,
    kPasswordFile,
    kAccessTokenFile,
    kApiKeyFile,
    kTarget,
    kMutual,
    kAllowEmptySecret,
    kRevealSecret,
    kJson,
    kQuiet,
    kOut,
    kTimeout,
    kInProcess,
    kHelp,
    kVersion
};

struct OptionRow {
    const char *name;
    Id id;
    bool takesValue;
    bool forDecode;  // meaningful with decode too, not only when running a connection
};

constexpr OptionRow kOptions[] = {
    {"--plugin", Id::kPlugin, true, false},
    {"--user", Id::kUser, true, false},
    {"--password-file", Id::kPasswordFile, true, false},
    {"--access-token-file", Id::kAccessTokenFile, true, false},
    {"--api-key-file", Id::kApiKeyFile, true, false},
    {"--target", Id::kTarget, true, false},
    {"--mutual", Id::kMutual, false, false},
    {"--allow-empty-secret", Id::kAllowEmptySecret, false, false},
    {"--reveal-secret", Id::kRevealSecret, false, true},
    {"--json", Id::kJson, false, true},
    {"--quiet", Id::kQuiet, false, true},
    {"-q", Id::kQuiet, false, true},
    {"--out", Id::kOut, true, false},
    {"--timeout", Id::kTimeout, true, false},
    {"--in-process", Id::kInProcess, false, false},
    {"--help", Id::kHelp, false, true},
    {"-h", Id::kHelp, false, true},
    {"--version", Id::kVersion, false, true},
    {"-V", Id::kVersion, false, true},
};

const OptionRow *findOption(const std::string &name) {
    for (const OptionRow &option : kOptions) {
        if (name == option.name) {
            return &option;
        }
    }
    return nullptr;
}

bool looksLikePasswordOption(const std::string &name) {
    return name == "--password" || name == "-p" || name == "--passwd" || name == "--pass" ||
           name == "--pw";
}

struct Parser {
    Options options;
    std::vector<std::string> positional;
    std::vector<const OptionRow *> seen;
    bool helpAsked = false;
    bool versionAsked = false;

    // Empty when the option was taken.
    std::string take(const OptionRow &option, const std::string &value) {
        for (const OptionRow *earlier : seen) {
            if (earlier->id == option.id) {
                return std::string(option.name) + " is given twice";
            }
        }
        seen.push_back(&option);
        switch (option.id) {
            case Id::kPlugin:
                if (value.empty()) {
                    return "--plugin needs a file name";
                }
                options.hasPluginPath = true;
                options.pluginPath = value;
                break;
            case Id::kUser:
                return chooseCredential(CredentialSource::kUserPassword, option, value);
            case Id::kPasswordFile:
                if (value.empty()) {
                    return "--password-file needs a file name, or - for standard input";
                }
                options.hasPasswordFile = true;
                options.passwordFile = value;
                break;
            case Id::kAccessTokenFile:
                return chooseCredential(CredentialSource::kAccessTokenFile, option, value);
            case Id::kApiKeyFile:
                return chooseCredential(CredentialSource::kApiKeyFile, option, value);
            case Id::kTarget:
                options.hasTarget = true;
                options.target = value;
                break;
            case Id::kMutual:
                options.mutual = true;
                break;
            case Id::kAllowEmptySecret:
                options.allowEmptySecret = true;
                break;
            case Id::kRevealSecret:
                options.revealSecret = true;
                break;
            case Id::kJson:
                options.json = true;
                break;
            case Id::kQuiet:
                options.quiet = true;
                break;
            case Id::kOut:
                if (value.empty()) {
                    return "--out needs a file name, or - for standard output";
                }
                options.hasOutPath = true;
                options.outPath = value;
                break;
            case Id::kTimeout:
                return takeTimeout(value);
            case Id::kInProcess:
                options.inProcess = true;
                break;
            case Id::kHelp:
                helpAsked = true;
                break;
            case Id::kVersion:
                versionAsked = true;
                break;
        }
        return std::string();
    }

    std::string takeTimeout(const std::string &value) {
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
        options.timeoutSeconds = seconds;
        return std::string();
    }

    std::string chooseCredential(CredentialSource source, const OptionRow &option,
                                 const std::string &value) {
        if (options.credential != CredentialSource::kDemo) {
            return "give one credential only: --user, --access-token-file or --api-key-file";
        }
        if (source != CredentialSource::kUserPassword && value.empty()) {
            return std::string(option.name) + " needs a file name, or - for standard input";
        }
        options.credential = source;
        if (source == CredentialSource::kUserPassword) {
            options.user = value;
        } else {
            options.credentialFile = value;
        }
        return std::string();
    }
};

ParsedOptions failure(const std::string &error) {
    ParsedOptions parsed;
    parsed.error = error;
    return parsed;
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string> &arguments) {
    Parser parser;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            parser.positional.push_back(argument);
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
        if (option->takesValue) {
            if (!hasInlineValue) {
                if (i + 1 >= arguments.size()) {
                    return failure(name + " needs a value");
                }
                value = arguments[++i];
            }
        } else if (hasInlineValue) {
            return failure(name + " takes no value");
        }
        std::string error = parser.take(*option, value);
        if (!error.empty()) {
            return failure(error);
        }
    }

    Options &options = parser.options;
    if (parser.helpAsked) {
        options.command = Command::kHelp;
    } else if (parser.versionAsked) {
        options.command = Command::kVersion;
    } else if (!parser.positional.empty() && parser.positional[0] == "decode") {
        options.command = Command::kDecode;
        if (parser.positional.size() < 2) {
            return failure("decode needs a token file, or - for standard input");
        }
        if (parser.positional.size() > 2) {
            return failure("decode takes one token file; unexpected " + parser.positional[2]);
        }
        options.decodeFile = parser.positional[1];
        for (const OptionRow *option : parser.seen) {
            if (!option->forDecode) {
                return failure(std::string(option->name) + " has no meaning with decode");
            }
        }
    } else if (!parser.positional.empty()) {
        return failure("unexpected argument " + parser.positional[0] +
                       " (the only command is decode; authhost --help tells more)");
    }
    if (options.hasPasswordFile && options.credential != CredentialSource::kUserPassword &&
        options.command == Command::kRun) {
        return failure("--password-file goes with --user NAME");
    }
    if (options.quiet && options.json) {
        return failure("--quiet prints nothing, so --json has nothing to format");
    }
    ParsedOptions parsed;
    parsed.ok = true;
    parsed.options = options;
    return parsed;
}

}  // namespace qelvux::authhost
