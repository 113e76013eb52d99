// SPDX-License-Identifier: Apache-2.0
// line_reader.h - one line of a secret read a byte at a time, so no buffer beyond the line itself
// ever holds it; the platform supplies the byte source.
#ifndef AUTHHOST_LINE_READER_H
#define AUTHHOST_LINE_READER_H

#include <string>

#include "secret/secret_bytes.h"

namespace qelvux::authhost {

// Why the prompt read no line, for the caller to word (run/credential_input.cpp), with the
// system's reason where one applies.
enum class PromptProblem { kReadFailed, kNoConsole, kEchoStaysOn, kNoInput, kNotUnicode };

struct PromptFailure {
    PromptProblem problem = PromptProblem::kReadFailed;
    std::string system;
};

enum class ByteRead { kByte, kEnd, kError };

// Reads one byte into *c; on kError says why in *failure.
using ReadByte = ByteRead (*)(char *c, PromptFailure *failure);

// Reads up to a line feed, drops a final carriage return. False on a read error or on end of
// input before any byte (kNoInput), with *line cleared.
bool readSecretLine(ReadByte readByte, SecretBytes *line, PromptFailure *failure);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_LINE_READER_H
