// credential_input.h - reads the password, access tokens, API keys and token files into
// SecretBytes, from files, standard input or a prompt without echo.
#ifndef AUTHHOST_CREDENTIAL_INPUT_H
#define AUTHHOST_CREDENTIAL_INPUT_H

#include <stddef.h>

#include <string>

#include "secret_bytes.h"

namespace authhost {

// Inputs beyond this are refused before anything is loaded: no credential or token comes near.
constexpr size_t kMaxInputBytes = 1024 * 1024;

// The password for user: all of standard input less one final line end, or, when standard
// input is a terminal, one line typed at a prompt without echo.
bool readPassword(const std::string &user, SecretBytes *password, std::string *error);

// An access token or API key from path, "-" being standard input (prompt shown, without echo,
// when that is a terminal); one final line end is dropped.
bool readCredentialFile(const std::string &path, const char *prompt, SecretBytes *secret,
                        std::string *error);

// A token file, byte for byte; "-" is standard input.
bool readTokenFile(const std::string &path, SecretBytes *token, std::string *error);

}  // namespace authhost

#endif  // AUTHHOST_CREDENTIAL_INPUT_H
