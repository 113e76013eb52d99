// SPDX-License-Identifier: Apache-2.0
// line_reader.cpp - the line loop of the terminal prompt on POSIX; the Windows console is read
// in UTF-16 units, in wiped storage, by platform_windows.cpp.
#include "platform/line_reader.h"

namespace qelvux::authhost {

bool readSecretLine(ReadByte readByte, SecretBytes *line, std::string *error) {
    bool ok = true;
    bool gotAny = false;
    for (;;) {
        char c = 0;
        ByteRead result = readByte(&c, error);
        if (result == ByteRead::kError) {
            ok = false;
            break;
        }
        if (result == ByteRead::kEnd) {
            if (!gotAny) {
                *error = "no input: the prompt got end of input";
                ok = false;
            }
            break;
        }
        gotAny = true;
        if (c == '\n') {
            break;
        }
        line->append(&c, 1);
        wipeMemory(&c, sizeof c);
    }
    if (!ok) {
        line->clear();
    } else if (!line->empty() && (*line)[line->size() - 1] == '\r') {
        line->truncate(line->size() - 1);
    }
    return ok;
}

}  // namespace qelvux::authhost
