// SPDX-License-Identifier: Apache-2.0
// token_fuzzer.cpp - the libFuzzer target for authhost's side of the token: the decoder that
// `authhost decode` runs on files nobody vouches for, and the quoting its report passes the
// decoded parts through. Each input is one token; every answer is checked against the format
// and against an independent reading of the quoted text.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "fuzz_check.h"
#include "model/status_names.h"
#include "output/text_quote.h"
#include "model/token_format.h"

namespace {

// Decodes one input as a token and checks the decoder's layout against a separate reading of the
// same bytes. checkLayout compares the header words, decides well-formedness by itself, and then
// checks which bytes are masked. A malformed token stops there; a well-formed one goes on to its
// three ranges, and its secret and user ID go through checkQuoting, which turns the quoted text
// back into bytes with unquote. word() reads four bytes big-endian without a bounds check, so
// callers test the size first.
uint32_t word(const uint8_t *bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           uint32_t{bytes[3]};
}

// The bytes a quoted text stands for, undoing each escape quoted() writes; false when the text
// holds anything else (an unescaped quote or control byte, a stray backslash).
bool unquote(const std::string &text, std::string *bytes) {
    // The minimum of two keeps a lone quote from serving as both the opening and the closing one.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
        return false;
    }
    bytes->clear();
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7f || c == '"') {
            return false;
        }
        if (c != '\\') {
            bytes->push_back(static_cast<char>(c));
            continue;
        }
        // A backslash just before the closing quote has nothing to escape. Without this test, the
        // three characters "\" would take the closing quote as the escaped one.
        if (i + 2 >= text.size()) {
            return false;
        }
        char escape = text[++i];
        if (escape == '"' || escape == '\\') {
            bytes->push_back(escape);
        } else if (escape == 'n') {
            bytes->push_back('\n');
        } else if (escape == 't') {
            bytes->push_back('\t');
        } else if (escape == 'r') {
            bytes->push_back('\r');
        } else if (escape == 'x' && i + 3 < text.size()) {
            std::string digits = text.substr(i + 1, 2);
            // Upper-case digits are refused, so \x0a passes and \x0A does not. The test also keeps
            // std::stoi from meeting text it would throw on, or a sign or space it would accept.
            if (digits.find_first_not_of("0123456789abcdef") != std::string::npos) {
                return false;
            }
            bytes->push_back(static_cast<char>(std::stoi(digits, nullptr, 16)));
            // Leaves i on the second digit; the loop's own step moves past it.
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

void checkQuoting(const char *bytes, size_t size) {
    std::string text = qelvux::authhost::quoted(bytes, size);
    std::string back;
    FUZZ_CHECK(unquote(text, &back), "quoted text is one quoted run of printable ASCII");
    // Built from pointer and size, so zero bytes inside the value are compared too.
    FUZZ_CHECK(back == std::string(bytes, size), "quoted text stands for exactly its bytes");

    std::string brief = qelvux::authhost::quotedShort(bytes, size);
    if (size <= 64) {
        FUZZ_CHECK(brief == text, "a short value is quoted whole");
    } else {
        // A 65-byte value is its first 48 bytes in quotes, then ... (65 bytes in all) outside
        // them. A 64-byte value is still shown whole.
        std::string head = qelvux::authhost::quoted(bytes, 48);
        FUZZ_CHECK(brief == head + "... (" + std::to_string(size) + " bytes in all)",
                   "a long value shows its first 48 bytes and its size");
    }
}

void checkRange(const qelvux::authhost::ByteRange &range, size_t size, const char *what) {
    // The order of begin and end matters as well as the bound: the lengths below are found by
    // subtraction and would wrap if end came first.
    FUZZ_CHECK(range.begin <= range.end && range.end <= size, what);
}

void checkLayout(const uint8_t *data, size_t size) {
    qelvux::authhost::TokenLayout layout = qelvux::authhost::decodeToken(data, size);
    FUZZ_CHECK(layout.size == size, "the layout's size is the input's");
    FUZZ_CHECK(layout.hasHeader == (size >= qelvux::authhost::kTokenHeaderSize),
               "the header is read exactly when 16 bytes are there");
    // The last word read covers bytes 12 to 15, so these comparisons need the whole header.
    if (layout.hasHeader) {
        FUZZ_CHECK(layout.version == word(data) && layout.kind == word(data + 4) &&
                       layout.secretLength == word(data + 8) &&
                       layout.useridLength == word(data + 12),
                   "the header words are read big-endian");
    }
    FUZZ_CHECK(layout.wellFormed == layout.problem.empty(),
               "a problem is named exactly when the token is malformed");
    checkQuoting(layout.problem.data(), layout.problem.size());

    // Well-formed by the format's own rules, worked out independently of the decoder.
    bool wellFormed =
        size >= qelvux::authhost::kTokenOverhead && word(data) == 1 && word(data + 4) < 3 &&
        uint64_t{word(data + 8)} + word(data + 12) + qelvux::authhost::kTokenOverhead == size &&
        data[size - 1] == 0 && data[size - 2] == 0 && data[size - 3] == 0;
    // The size test comes first in the expression above, so short input never reaches the reads of
    // the words and closing bytes. The sum is made in 64 bits: lengths of 0xFFFFFFFF and 1 would
    // add up to 0 in 32 bits and could match a token with no contents.
    FUZZ_CHECK(layout.wellFormed == wellFormed, "well-formed exactly as the format says");
    FUZZ_CHECK(!layout.wellFormed || qelvux::authhost::credentialKindText(layout.kind) != nullptr,
               "a well-formed token names a known kind");

    qelvux::authhost::ByteRange mask = qelvux::authhost::secretBytesToMask(layout);
    checkRange(mask, size, "the masked bytes lie inside the token");
    if (!layout.wellFormed) {
        // With malformed input the lengths cannot say where the secret ends, so a 17-byte one must
        // mask 16 to 17. Input no longer than the header is held just to the range check above.
        FUZZ_CHECK(size <= qelvux::authhost::kTokenHeaderSize ||
                       (mask.begin == qelvux::authhost::kTokenHeaderSize && mask.end == size),
                   "every byte after a malformed token's header is masked");
        return;
    }
    checkRange(layout.secret, size, "the secret lies inside the token");
    checkRange(layout.userid, size, "the user ID lies inside the token");
    checkRange(layout.closing, size, "the closing bytes lie inside the token");
    // Each part must begin where the one before it ends. With a secret of 2 bytes and a user ID of
    // 3, they lie at 16 to 18 and 18 to 21, and the closing bytes begin at 21.
    FUZZ_CHECK(layout.secret.begin == qelvux::authhost::kTokenHeaderSize &&
                   layout.secret.end - layout.secret.begin == layout.secretLength &&
                   layout.userid.begin == layout.secret.end &&
                   layout.userid.end - layout.userid.begin == layout.useridLength &&
                   layout.closing.begin == layout.userid.end &&
                   layout.closing.end - layout.closing.begin == qelvux::authhost::kTokenClosingSize,
               "secret, user ID and closing bytes follow the header without gaps");
    FUZZ_CHECK(mask.begin == layout.secret.begin && mask.end == layout.secret.end,
               "a well-formed token masks its secret, nothing else");
    const char *chars = reinterpret_cast<const char *>(data);
    // The header's lengths can be used here because the checks above tie them to ranges inside the
    // input.
    checkQuoting(chars + layout.secret.begin, layout.secretLength);
    checkQuoting(chars + layout.userid.begin, layout.useridLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Empty input is a case too: no header, not well-formed, and a mask that must be 0 to 0.
    checkLayout(data, size);
    return 0;
}
