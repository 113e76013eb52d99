// main.cpp - authhost: parses the command line and hands over to the run or to decode.
#include <stdio.h>

#include "decode_command.h"
#include "exit_codes.h"
#include "help_text.h"
#include "options.h"
#include "run_command.h"

namespace {

int dispatch(const authhost::ParsedOptions &parsed) {
    using namespace authhost;
    if (!parsed.ok) {
        fprintf(stderr, "authhost: %s\n%s", parsed.error.c_str(), kUsageHint);
        return kExitUsage;
    }
    switch (parsed.options.command) {
        case Command::Help:
            fputs(kHelpText, stdout);
            return kExitOk;
        case Command::Version:
            printf("authhost %s\n", AUTHHOST_VERSION);
            return kExitOk;
        case Command::Decode:
            return decodeCommand(parsed.options);
        case Command::Run:
            break;
    }
    return runCommand(parsed.options);
}

}  // namespace

int main(int argc, char **argv) {
    int code = dispatch(authhost::parseOptions(argc, argv));
    // The report is written piece by piece without a check each; a write that failed (a full
    // disk, a closed pipe) stays flagged on the stream and is caught here, once.
    if (fflush(stdout) != 0 || ferror(stdout) != 0) {
        fprintf(stderr, "authhost: cannot write the report to standard output\n");
        return code == authhost::kExitOk ? authhost::kExitInput : code;
    }
    return code;
}
