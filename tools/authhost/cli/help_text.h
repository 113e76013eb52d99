// SPDX-License-Identifier: Apache-2.0
// help_text.h - authhost's manual page, printed by --help, and its one-line usage reminder.
#ifndef AUTHHOST_HELP_TEXT_H
#define AUTHHOST_HELP_TEXT_H

#include <string>

namespace qelvux::authhost {

std::string helpText();
extern const char kUsageHint[];

}  // namespace qelvux::authhost

#endif  // AUTHHOST_HELP_TEXT_H
