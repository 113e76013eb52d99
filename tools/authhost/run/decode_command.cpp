// SPDX-License-Identifier: Apache-2.0
// decode_command.cpp - reads the file, decodes it, prints the structure or the broken rule.
#include "run/commands.h"

#include <stdio.h>

#include "platform/core_files.h"
#include "run/credential_input.h"
#include "output/json_output.h"
#include "platform/platform.h"
#include "output/report_delivery.h"
#include "model/status_names.h"
#include "output/text_output.h"

namespace qelvux::authhost {

int decodeCommand(const Options &options) {
    if (options.decodeFile == "-" && standardInputIsTerminal()) {
        return finishReport(options, nullptr, Outcome::kUsage,
                            "decode - reads the token from standard input, which is a terminal "
                            "here; pipe the token in or name its file");
    }
    // The token carries the secret unencrypted.
    keepSecretsOutOfCoreFiles();
    DecodeReport report;
    report.file = options.decodeFile;
    std::string error;
    if (!readTokenFile(options.decodeFile, &report.token, &error)) {
        report.result = Outcome::kInputFailed;
        report.message = "cannot read the token: " + error;
    } else {
        report.layout = decodeToken(report.token.data(), report.token.size());
        if (report.layout.wellFormed) {
            report.result = Outcome::kSuccess;
            report.message = std::string("the token is well-formed: ") +
                             credentialKindText(report.layout.kind) + ", " +
                             std::to_string(report.layout.size) + " bytes";
        } else {
            report.result = Outcome::kMalformed;
            report.message = "malformed token: " + report.layout.problem;
        }
    }
    return deliverReport(options, report, options.json ? printDecodeJson : printDecodeText);
}

}  // namespace qelvux::authhost
