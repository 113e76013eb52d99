// SPDX-License-Identifier: Apache-2.0
// main.cpp - authhost: parses the command line and hands over to the run or to decode.
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "child/library_process.h"
#include "cli/help_text.h"
#include "cli/option_table.h"
#include "model/exit_codes.h"
#include "platform/platform.h"
#include "platform/startup_environment.h"
#include "run/commands.h"
#include "secret/secret_bytes.h"

namespace {

// Standard output's buffer, so that revealed secret bytes passing through it can be wiped.
char g_outputBuffer[8192];

int dispatch(const qelvux::authhost::ParsedOptions &parsed) {
    using namespace qelvux::authhost;
    if (!parsed.ok) {
        fprintf(stderr, "authhost: %s\n%s", parsed.error.c_str(), kUsageHint);
        return kExitUsage;
    }
    switch (parsed.options.command) {
        case Command::kHelp:
            fputs(helpText().c_str(), stdout);
            return kExitOk;
        case Command::kVersion:
            printf("authhost %s\ncommit %s\n", AUTHHOST_VERSION, AUTHHOST_COMMIT);
            return kExitOk;
        case Command::kDecode:
            return decodeCommand(parsed.options);
        case Command::kRun:
            break;
    }
    return runCommand(parsed.options);
}

int run(int argc, char **argv) {
    std::vector<std::string> arguments;
    std::string error;
    if (!qelvux::authhost::commandLineArguments(argc, argv, &arguments, &error)) {
        fprintf(stderr, "authhost: %s\n", error.c_str());
        return qelvux::authhost::kExitUsage;
    }
    if (!arguments.empty()) {
        arguments.erase(arguments.begin());
    }
    return dispatch(qelvux::authhost::parseOptions(arguments));
}

// Running out of memory unwinds to here, so every secret on the way is wiped by its owner; an
// uncaught exception would end in terminate, which skips them and leaves them to a core file.
int runGuarded(int argc, char **argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        fputs("authhost: out of memory\n", stderr);
        return qelvux::authhost::kExitInput;
    }
}

}  // namespace

int main(int argc, char **argv) {
    qelvux::authhost::normaliseStartupEnvironment();
#if defined(_WIN32)
    if (argc == 3 && strcmp(argv[1], qelvux::authhost::kLibraryProcessArgument) == 0) {
        return qelvux::authhost::libraryProcessMain(argv[2]);
    }
#endif
    // Without it, stdio's own buffer serves; the run goes on either way.
    bool ownBuffer = setvbuf(stdout, g_outputBuffer, _IOFBF, sizeof g_outputBuffer) == 0;
    int code = runGuarded(argc, argv);
    // The report is written piece by piece without a check each; a write that failed (a full
    // disk, a closed pipe) stays flagged on the stream and is caught here, once.
    bool failed = fflush(stdout) != 0 || ferror(stdout) != 0;
    if (ownBuffer) {
        qelvux::authhost::wipeMemory(g_outputBuffer, sizeof g_outputBuffer);
    }
    if (failed) {
        fprintf(stderr, "authhost: cannot write the report to standard output\n");
        return code == qelvux::authhost::kExitOk ? qelvux::authhost::kExitInput : code;
    }
    return code;
}
