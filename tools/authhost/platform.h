// platform.h - the few operating-system services authhost needs beyond standard C++: the
// terminal, and files only their owner may read. One small file per platform implements them.
#ifndef AUTHHOST_PLATFORM_H
#define AUTHHOST_PLATFORM_H

#include <stddef.h>

#include <string>

#include "secret_bytes.h"

namespace authhost {

bool standardInputIsTerminal();

// Binary, unbuffered standard input: the bytes arrive exactly, and no stdio buffer keeps a copy
// of a secret.
void prepareStandardInput();

// Writes prompt to standard error and reads one line from the terminal with echo off, without
// its line end. False on end of input or a read error, with a message in *error.
bool readHiddenLine(const char *prompt, SecretBytes *line, std::string *error);

// Creates or replaces path with the bytes, readable and writable by its owner only.
bool writePrivateFile(const std::string &path, const unsigned char *data, size_t size,
                      std::string *error);

}  // namespace authhost

#endif  // AUTHHOST_PLATFORM_H
