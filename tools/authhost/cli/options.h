// SPDX-License-Identifier: Apache-2.0
// options.h - authhost's command line as a plain record, and its parser.
#ifndef AUTHHOST_OPTIONS_H
#define AUTHHOST_OPTIONS_H

#include <string>
#include <vector>

#include "model/credential_sources.h"

namespace qelvux::authhost {

constexpr int kDefaultTimeoutSeconds = 10;
constexpr int kMaxTimeoutSeconds = 3600;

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

// Parses the arguments after the program name. Values come as "--name VALUE" or
// "--name=VALUE".
ParsedOptions parseOptions(const std::vector<std::string> &arguments);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_OPTIONS_H
