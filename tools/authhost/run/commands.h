// SPDX-License-Identifier: Apache-2.0
// commands.h - authhost's two commands. Without a command: gather the credential, run the
// connection, write --out, print the report. decode FILE: a token file checked against the
// format. Each returns the exit status.
#ifndef AUTHHOST_COMMANDS_H
#define AUTHHOST_COMMANDS_H

#include "model/options.h"

namespace qelvux::authhost {

int runCommand(const Options &options);
int decodeCommand(const Options &options);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_COMMANDS_H
