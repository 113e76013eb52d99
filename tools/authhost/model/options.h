// SPDX-License-Identifier: Apache-2.0
// options.h - what authhost's command line asks for, as a plain record: cli/ fills it, the
// commands read it.
#ifndef AUTHHOST_MODEL_OPTIONS_H
#define AUTHHOST_MODEL_OPTIONS_H

#include <string>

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

}  // namespace qelvux::authhost

#endif  // AUTHHOST_MODEL_OPTIONS_H
