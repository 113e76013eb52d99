// SPDX-License-Identifier: Apache-2.0
// hex_dump.h - rows of sixteen bytes in hex and as text, with a range of bytes shown as "**".
#ifndef AUTHHOST_HEX_DUMP_H
#define AUTHHOST_HEX_DUMP_H

#include <stddef.h>
#include <stdio.h>

#include "model/token_format.h"

namespace qelvux::authhost {

// "  0010  6e 6f 74 2d ** **  ...  |not-**|"; the bytes in masked appear as ** and *.
void writeHexDump(FILE *out, const unsigned char *bytes, size_t size, ByteRange masked);

// The same bytes as one hex string, "00" for each masked byte, straight to out.
void writeHexString(FILE *out, const unsigned char *bytes, size_t size, ByteRange masked);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_HEX_DUMP_H
