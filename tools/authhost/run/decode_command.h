// SPDX-License-Identifier: Apache-2.0
// decode_command.h - authhost decode FILE: a token file checked against the format.
#ifndef AUTHHOST_DECODE_COMMAND_H
#define AUTHHOST_DECODE_COMMAND_H

#include "cli/options.h"

namespace qelvux::authhost {

// The exit status.
int decodeCommand(const Options &options);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_DECODE_COMMAND_H
