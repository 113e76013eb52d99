// SPDX-License-Identifier: Apache-2.0
// text_quote.h - bytes from the user or the plug-in made safe for a terminal.
#ifndef AUTHHOST_TEXT_QUOTE_H
#define AUTHHOST_TEXT_QUOTE_H

#include <stddef.h>
#include <stdio.h>

#include <string>

namespace qelvux::authhost {

// "demo-user" in double quotes; quotes, backslashes and every byte outside printable ASCII as
// C escapes (\", \\, \n, \t, \r, \xNN), so control bytes never reach the terminal.
std::string quoted(const char *bytes, size_t size);
std::string quoted(const std::string &bytes);

// quoted(), but of a long value only the first bytes, then "... (N bytes in all)".
std::string quotedShort(const char *bytes, size_t size);
std::string quotedShort(const std::string &bytes);
// quotedShort() straight to out, for a secret: no string, and so no freed copy, ever holds it.
void writeQuotedShort(FILE *out, const char *bytes, size_t size);

// The text itself when every character is printable (ASCII or well-formed UTF-8 beyond the
// control range), quoted() otherwise: a name in a prompt reads as typed, yet cannot move the
// cursor or change the terminal.
std::string printableOrQuoted(const std::string &bytes);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_TEXT_QUOTE_H
