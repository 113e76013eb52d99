// SPDX-License-Identifier: Apache-2.0
// credential_input.h - reads the password, access tokens, API keys and token files into
// SecretBytes, from files, standard input or a prompt without echo.
#ifndef AUTHHOST_CREDENTIAL_INPUT_H
#define AUTHHOST_CREDENTIAL_INPUT_H

#include <stddef.h>

#include <string>

#include "model/input_limits.h"
#include "platform/line_reader.h"
#include "secret/secret_bytes.h"

namespace qelvux::authhost {

// The password for user: from file when one is given ("-" being standard input), else all of
// standard input; less one final line end. When that is a terminal, one line typed at a prompt
// without echo instead.
bool readPassword(const std::string &user, const std::string &file, SecretBytes *password,
                  std::string *error);

// An access token or API key from path, "-" being standard input (prompt shown, without echo,
// when that is a terminal); one final line end is dropped.
bool readCredentialFile(const std::string &path, const char *prompt, SecretBytes *secret,
                        std::string *error);

// Why the prompt on device ("terminal") read no line, in words.
std::string describePromptFailure(const PromptFailure &failure, const char *device);

// A token file, byte for byte; "-" is standard input.
bool readTokenFile(const std::string &path, SecretBytes *token, std::string *error);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_CREDENTIAL_INPUT_H
