// SPDX-License-Identifier: Apache-2.0
// options.h - authhost's command line as a plain record, and its parser.
#ifndef AUTHHOST_OPTIONS_H
#define AUTHHOST_OPTIONS_H

#include <span>
#include <string>
#include <vector>

#include "model/credential_sources.h"

namespace qelvux::authhost {

// Macros as well, so that --help spells them out as it is compiled.
#define AUTHHOST_DEFAULT_TIMEOUT_SECONDS 10
#define AUTHHOST_MAX_TIMEOUT_SECONDS 3600
constexpr int kDefaultTimeoutSeconds = AUTHHOST_DEFAULT_TIMEOUT_SECONDS;
constexpr int kMaxTimeoutSeconds = AUTHHOST_MAX_TIMEOUT_SECONDS;

enum class Command { kRun, kDecode, kHelp, kVersion };

struct Options {
    Command command = Command::kRun;
    bool hasPluginPath = false;
    std::string pluginPath;
    CredentialSource credential = CredentialSource::kDemo;
    std::string user;  // --user
    bool hasPasswordFile = false;
    std::string passwordFile;    // --password-file; "-" is standard input
    std::string credentialFile;  // --access-token-file / --api-key-file; "-" is standard input
    bool hasTarget = false;
    std::string target;
    bool mutual = false;
    bool allowEmptySecret = false;
    bool revealSecret = false;
    bool json = false;
    bool quiet = false;
    bool hasOutPath = false;
    std::string outPath;                          // "-" is standard output
    std::string decodeFile;                       // decode FILE; "-" is standard input
    int timeoutSeconds = kDefaultTimeoutSeconds;  // how long the library's process may take
    bool inProcess = false;  // the library runs in authhost itself, for a debugger
};

struct ParsedOptions {
    bool ok = false;
    Options options;
    std::string error;  // without the program name
};

// One row per option, as Heimdal's getarg keeps them: what the option sets, and how --help shows
// it. Rows are in --help's order; the fields most rows need come first.
struct OptionRow {
    const char *name = nullptr;             // "--quiet"
    const char *argument = nullptr;         // what --help calls the value; null: it takes none
    const char *help = nullptr;             // --help's text, a line per '\n'
    bool Options::*given = nullptr;         // set when the option is given
    std::string Options::*value = nullptr;  // takes the value
    const char *needs = nullptr;            // what an empty value lacks; null: an empty one will do
    bool forDecode = false;                 // meaningful with decode too
    const char *shortName = nullptr;        // "-q"
    const char *heading = nullptr;          // --help's heading above this row
    CredentialSource chooses = CredentialSource::kDemo;             // the credential it chooses
    Command command = Command::kRun;                                // the command it asks for
    std::string (*take)(Options *, const std::string &) = nullptr;  // a value of another type
};

std::span<const OptionRow> optionRows();

// Parses the arguments after the program name. Values come as "--name VALUE" or
// "--name=VALUE".
ParsedOptions parseOptions(const std::vector<std::string> &arguments);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_OPTIONS_H
