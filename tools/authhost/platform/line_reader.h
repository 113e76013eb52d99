// SPDX-License-Identifier: Apache-2.0
// line_reader.h - one line of a secret read a byte at a time, so no buffer beyond the line itself
// ever holds it; the platform supplies the byte source.
#ifndef AUTHHOST_LINE_READER_H
#define AUTHHOST_LINE_READER_H

#include <string>

#include "secret/secret_bytes.h"

namespace qelvux::authhost {

enum class ByteRead { kByte, kEnd, kError };

// Reads one byte into *c; on kError says why in *error.
using ReadByte = ByteRead (*)(char *c, std::string *error);

// Reads up to a line feed, drops a final carriage return. False on a read error or on end of
// input before any byte, with a message in *error and *line cleared.
bool readSecretLine(ReadByte readByte, SecretBytes *line, std::string *error);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_LINE_READER_H
