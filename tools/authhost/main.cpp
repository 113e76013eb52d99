// main.cpp - authhost: parses the command line and hands over to the run or to decode.
#include <stdio.h>

#include "decode_command.h"
#include "exit_codes.h"
#include "help_text.h"
#include "options.h"
#include "run_command.h"

int main(int argc, char **argv) {
    using namespace authhost;
    ParsedOptions parsed = parseOptions(argc, argv);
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
