// decode_command.cpp - reads the file, decodes it, prints the structure or the broken rule.
#include "decode_command.h"

#include <stdio.h>

#include "credential_input.h"
#include "json_output.h"
#include "platform.h"
#include "report_delivery.h"
#include "status_names.h"
#include "text_output.h"

namespace authhost {

int decodeCommand(const Options &options) {
    if (options.decodeFile == "-" && standardInputIsTerminal()) {
        return finishReport(options, nullptr, Outcome::Usage,
                            "decode - reads the token from standard input, which is a terminal "
                            "here; pipe the token in or name its file");
    }
    DecodeReport report;
    report.file = options.decodeFile;
    std::string error;
    if (!readTokenFile(options.decodeFile, &report.token, &error)) {
        report.result = Outcome::InputFailed;
        report.message = "cannot read the token: " + error;
    } else {
        report.layout = decodeToken(report.token.data(), report.token.size());
        if (report.layout.wellFormed) {
            report.result = Outcome::Success;
            report.message = std::string("the token is well-formed: ") +
                             credentialKindText(report.layout.kind) + ", " +
                             std::to_string(report.layout.size) + " bytes";
        } else {
            report.result = Outcome::Malformed;
            report.message = "malformed token: " + report.layout.problem;
        }
    }
    return deliverReport(options, report, options.json ? printDecodeJson : printDecodeText);
}

}  // namespace authhost
