// SPDX-License-Identifier: Apache-2.0
// token_vectors.cpp - the golden-vector file's parser.
#include "token_vectors.h"

#include <fstream>
#include <sstream>

#include "hex.h"

namespace qelvux::test {
namespace {

// Parses the golden-vector text file into records. Each line that is neither empty nor a comment
// is split at white space into a kind, two values and a token in hex. A line that fails a check
// goes to errors and reading continues, so one pass reports all bad lines. The result is parsed
// once and shared.
bool parseValue(const std::string &field, HostValue *value) {
    if (field == "-") {
        // The defaults stay: not null, length 0, no bytes.
        return true;
    }
    if (field == "null") {
        value->null = true;
        return true;
    }
    if (field.rfind("null:", 0) == 0) {
        // One to nine digits may follow the five-character prefix, so the largest value,
        // 999999999, fits an int32_t and stoi cannot throw.
        if (field.size() == 5 || field.find_first_not_of("0123456789", 5) != std::string::npos ||
            field.size() > 14) {
            return false;
        }
        value->null = true;
        value->length = std::stoi(field.substr(5));
        // A zero length is refused here; plain "null" already spells that value.
        return value->length > 0;
    }
    // fromHex accepts an empty string, so a missing field has to be caught before it.
    if (field.empty() || !fromHex(field, &value->bytes)) {
        return false;
    }
    value->length = static_cast<int32_t>(value->bytes.size());
    return true;
}

TokenVectorFile load() {
    TokenVectorFile loaded;
    const std::string path = QELVUX_SOURCE_DIR "/tests/data/auth_token_vectors.txt";
    std::ifstream in(path);
    if (!in) {
        loaded.errors.push_back("cannot open " + path);
        return loaded;
    }
    std::string text;
    std::string comment;
    for (int number = 1; std::getline(in, text); ++number) {
        if (text.empty()) {
            continue;
        }
        if (text[0] == '#') {
            size_t start = text.find_first_not_of("# ");
            // Stays in force for every vector up to the next comment line, across blank lines.
            comment = start == std::string::npos ? std::string() : text.substr(start);
            continue;
        }
        std::istringstream fields(text);
        TokenVector vector;
        std::string userid;
        std::string secret;
        std::string rest;
        std::string token;
        vector.line = number;
        vector.comment = comment;
        fields >> vector.kind >> userid >> secret >> vector.tokenHex;
        bool known = vector.kind == "user-password" || vector.kind == "api-key" ||
                     vector.kind == "access-token";
        // A short line leaves its last strings empty and fails here. The decoded token only proves
        // the hex is valid, and the final extraction must fail, since a fifth field is an error.
        if (!known || !parseValue(userid, &vector.userid) || !parseValue(secret, &vector.secret) ||
            vector.tokenHex.empty() || !fromHex(vector.tokenHex, &token) ||
            (vector.kind != "user-password" && userid != "-") || (fields >> rest)) {
            loaded.errors.push_back("line " + std::to_string(number) + ": " + text);
            continue;
        }
        loaded.vectors.push_back(vector);
    }
    return loaded;
}

}  // namespace

// GoogleTest finds this overload by its argument's namespace and uses it to print a vector in
// messages.
void PrintTo(const TokenVector &vector, std::ostream *os) {
    *os << "line " << vector.line << " (" << vector.comment << ")";
}

const TokenVectorFile &tokenVectorFile() {
    static const TokenVectorFile file = load();
    return file;
}

}  // namespace qelvux::test
