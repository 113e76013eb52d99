// decode_command.cpp - reads the file, decodes it, prints the structure or the broken rule.
#include "decode_command.h"

#include <stdio.h>

#include "credential_input.h"
#include "exit_codes.h"
#include "json_output.h"
#include "platform.h"
#include "status_names.h"
#include "text_output.h"

namespace authhost {

int decodeCommand(const Options &options) {
    if (options.decodeFile == "-" && standardInputIsTerminal()) {
        fprintf(stderr,
                "authhost: decode - reads the token from standard input, which is a terminal "
                "here; pipe the token in or name its file\n");
        return kExitUsage;
    }
    DecodeReport report;
    report.file = options.decodeFile;
    std::string error;
    if (!readTokenFile(options.decodeFile, &report.token, &error)) {
        report.result = DecodeResult::InputFailed;
        report.message = "cannot read the token: " + error;
        report.exitCode = kExitInput;
    } else {
        report.layout = decodeToken(report.token.data(), report.token.size());
        if (report.layout.wellFormed) {
            report.result = DecodeResult::WellFormed;
            report.message = std::string("the token is well-formed: ") +
                             credentialKindText(report.layout.kind) + ", " +
                             std::to_string(report.layout.size) + " bytes";
            report.exitCode = kExitOk;
        } else {
            report.result = DecodeResult::Malformed;
            report.message = "malformed token: " + report.layout.problem;
            report.exitCode = kExitMalformed;
        }
    }
    if (options.json) {
        printDecodeJson(stdout, report, options.revealSecret);
    } else {
        printDecodeText(stdout, report, options.revealSecret);
    }
    fflush(stdout);
    if (report.exitCode != kExitOk) {
        fprintf(stderr, "authhost: %s\n", report.message.c_str());
    }
    return report.exitCode;
}

}  // namespace authhost
