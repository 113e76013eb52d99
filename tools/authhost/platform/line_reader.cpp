// SPDX-License-Identifier: Apache-2.0
// line_reader.cpp - the line loop of the prompt on every platform: the POSIX terminal gives its
// bytes, the Windows console its UTF-16 units made UTF-8 a character at a time.
#include "platform/line_reader.h"

namespace qelvux::authhost {

bool readSecretLine(ReadByte readByte, SecretBytes *line, PromptFailure *failure) {
    bool ok = true;
    bool gotAny = false;
    for (;;) {
        char c = 0;
        ByteRead result = readByte(&c, failure);
        if (result == ByteRead::kError) {
            ok = false;
            break;
        }
        if (result == ByteRead::kEnd) {
            if (!gotAny) {
                *failure = {PromptProblem::kNoInput, ""};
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
