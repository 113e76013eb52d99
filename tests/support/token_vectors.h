// SPDX-License-Identifier: Apache-2.0
// token_vectors.h - the golden vectors of tests/data/auth_token_vectors.txt, read once and
// checked line by line, for every test binary that wants them.
#ifndef QELVUX_TESTS_TOKEN_VECTORS_H
#define QELVUX_TESTS_TOKEN_VECTORS_H

#include <stdint.h>

#include <ostream>
#include <string>
#include <vector>

namespace qelvux::test {

// A value as the host passes it: a pointer (possibly null) and a length.
struct HostValue {
    bool null = false;
    int32_t length = 0;
    std::string bytes;
};

struct TokenVector {
    int line = 0;
    std::string comment;  // the comment line before it
    std::string kind;     // "user-password", "api-key" or "access-token"
    HostValue userid;
    HostValue secret;
    std::string tokenHex;
};

void PrintTo(const TokenVector &vector, std::ostream *os);

struct TokenVectorFile {
    std::vector<TokenVector> vectors;
    std::vector<std::string> errors;  // each line that breaks the file's format, or the open
};

// Read on first use from the source tree.
const TokenVectorFile &tokenVectorFile();

}  // namespace qelvux::test

#endif  // QELVUX_TESTS_TOKEN_VECTORS_H
