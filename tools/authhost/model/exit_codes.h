// SPDX-License-Identifier: Apache-2.0
// exit_codes.h - authhost's exit statuses; --help documents them and scripts rely on them. A run
// keeps its outcome, and the status is derived from it here alone.
#ifndef AUTHHOST_EXIT_CODES_H
#define AUTHHOST_EXIT_CODES_H

namespace qelvux::authhost {

enum ExitCode : int {
    kExitOk = 0,       // context established; decode: the token is well-formed
    kExitRefused = 1,  // the plug-in refused a step
    kExitUsage = 2,    // the command line is wrong
    kExitLoad = 3,     // the plug-in could not be loaded or initialised
    kExitInput = 4,    // a credential, token, --out file or the report could not be read or written
    kExitMalformed = 5,      // a token breaks the format
    kExitLibraryFailed = 6,  // the library crashed, exited, hung or broke the host's contract
};

// Each outcome is its exit status.
enum class Outcome : int {
    kSuccess = kExitOk,
    kRefused = kExitRefused,
    kUsage = kExitUsage,
    kLoadFailed = kExitLoad,
    kInputFailed = kExitInput,
    kMalformed = kExitMalformed,
    kLibraryFailed = kExitLibraryFailed,
};

constexpr int exitStatus(Outcome outcome) {
    return static_cast<int>(outcome);
}

}  // namespace qelvux::authhost

#endif  // AUTHHOST_EXIT_CODES_H
