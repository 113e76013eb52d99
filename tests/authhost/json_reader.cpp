// json_reader.cpp - recursive descent over the RFC 8259 grammar; rejects what a lax parser would
// let through (raw control characters, lone surrogates, trailing commas, trailing text).
#include "json_reader.h"

#include <stdlib.h>

namespace json_reader {
namespace {

// Reads the text in one pass with a single cursor, pos_, that the methods share. parseValue looks
// at the first character and hands over to the method for that type, and arrays and objects call
// it again for their contents. A method that succeeds leaves pos_ just behind what it read; one
// that fails returns false, which each caller passes up at once. An object serves one text, since
// pos_ and error_ are not reset.
class Parser {
  public:
    explicit Parser(const std::string &text) : text_(text) {}

    // Only white space may follow the value. For "1 x" the number ends at 1, the space is skipped
    // and the error reads "text after the document at offset 2". On failure the value may be
    // partly filled.
    bool document(Value *value, std::string *error) {
        bool ok = parseValue(value, 0);
        skipSpace();
        if (ok && pos_ != text_.size()) {
            ok = fail("text after the document");
        }
        if (!ok) {
            *error = error_ + " at offset " + std::to_string(pos_);
        }
        return ok;
    }

  private:
    // Keeps the first message, the one closest to the cause, when a caller reports a failure of
    // its own on top. Returning false lets callers write return fail(...).
    bool fail(const std::string &message) {
        if (error_.empty()) {
            error_ = message;
        }
        return false;
    }

    // These four characters are all the white space JSON has; isspace would also let through
    // vertical tab and form feed.
    void skipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                       text_[pos_] == '\r' || text_[pos_] == '\t')) {
            ++pos_;
        }
    }

    // Does not look at what follows the word: "truex" passes here and the caller then rejects the
    // x.
    bool literal(const char *word) {
        std::string w = word;
        if (text_.compare(pos_, w.size(), w) != 0) {
            return fail("unknown literal");
        }
        pos_ += w.size();
        return true;
    }

    bool parseValue(Value *value, int depth) {
        // Bounds the recursion, so that deep input gives an error instead of exhausting the stack.
        // The outermost value has depth 0, so 65 nested empty arrays pass and a 66th is refused.
        if (depth > 64) {
            return fail("nested too deep");
        }
        skipSpace();
        if (pos_ >= text_.size()) {
            return fail("unexpected end");
        }
        char c = text_[pos_];
        if (c == '{') {
            return parseObject(value, depth);
        }
        if (c == '[') {
            return parseArray(value, depth);
        }
        if (c == '"') {
            value->type = Value::Type::String;
            return parseString(&value->string);
        }
        if (c == 't' || c == 'f') {
            value->type = Value::Type::Boolean;
            value->boolean = c == 't';
            return literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            value->type = Value::Type::Null;
            return literal("null");
        }
        // Any other character ends up here too, so a stray letter or a closing bracket is reported
        // as "bad number".
        return parseNumber(value);
    }

    bool parseNumber(Value *value) {
        size_t start = pos_;
        if (pos_ < text_.size() && text_[pos_] == '-') {
            ++pos_;
        }
        size_t digits = pos_;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            ++pos_;
        }
        // Requires a digit and forbids leading zeros: "0" and "-0" pass, "01" and a lone "-" do
        // not.
        if (pos_ == digits || (text_[digits] == '0' && pos_ - digits > 1)) {
            return fail("bad number");
        }
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            size_t fraction = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
                ++pos_;
            }
            // A point needs a digit after it, so "1." fails; ".5" has already failed for want of
            // an integer part.
            if (pos_ == fraction) {
                return fail("bad fraction");
            }
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
                ++pos_;
            }
            size_t exponent = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
                ++pos_;
            }
            if (pos_ == exponent) {
                return fail("bad exponent");
            }
        }
        value->type = Value::Type::Number;
        // Only the characters checked above go to strtod, which on its own would take more than
        // JSON allows: from "0x10" it gets just "0".
        value->number = strtod(text_.substr(start, pos_ - start).c_str(), nullptr);
        return true;
    }

    // Builds the number from the highest digit down, so "00e9" gives 0xe9. The output is written
    // only after four good digits.
    bool hex4(unsigned *out) {
        if (pos_ + 4 > text_.size()) {
            return fail("short \\u escape");
        }
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text_[pos_++];
            v <<= 4;
            if (c >= '0' && c <= '9') {
                v |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                v |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                v |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                return fail("bad \\u escape");
            }
        }
        *out = v;
        return true;
    }

    // Picks one to four bytes by the size of the code point: 0xe9 becomes 0xc3 0xa9. Surrogates
    // must be resolved before the call, as parseString does.
    static void appendUtf8(unsigned point, std::string *out) {
        if (point < 0x80) {
            out->push_back(static_cast<char>(point));
        } else if (point < 0x800) {
            out->push_back(static_cast<char>(0xc0 | (point >> 6)));
            out->push_back(static_cast<char>(0x80 | (point & 0x3f)));
        } else if (point < 0x10000) {
            out->push_back(static_cast<char>(0xe0 | (point >> 12)));
            out->push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3f)));
            out->push_back(static_cast<char>(0x80 | (point & 0x3f)));
        } else {
            out->push_back(static_cast<char>(0xf0 | (point >> 18)));
            out->push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3f)));
            out->push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3f)));
            out->push_back(static_cast<char>(0x80 | (point & 0x3f)));
        }
    }

    // Expects pos_ on the opening quote and appends to the output without clearing it, so callers
    // pass an empty string.
    bool parseString(std::string *out) {
        ++pos_;  // the opening quote
        for (;;) {
            if (pos_ >= text_.size()) {
                return fail("unterminated string");
            }
            // Unsigned, because with a signed char the bytes of UTF-8 text would be negative and
            // fail the control character test below.
            unsigned char c = static_cast<unsigned char>(text_[pos_++]);
            if (c == '"') {
                return true;
            }
            if (c < 0x20) {
                return fail("raw control character in a string");
            }
            if (c != '\\') {
                out->push_back(static_cast<char>(c));
                continue;
            }
            if (pos_ >= text_.size()) {
                return fail("unterminated escape");
            }
            char e = text_[pos_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out->push_back(e);
                    break;
                case 'b':
                    out->push_back('\b');
                    break;
                case 'f':
                    out->push_back('\f');
                    break;
                case 'n':
                    out->push_back('\n');
                    break;
                case 'r':
                    out->push_back('\r');
                    break;
                case 't':
                    out->push_back('\t');
                    break;
                case 'u': {
                    unsigned point = 0;
                    if (!hex4(&point)) {
                        return false;
                    }
                    if (point >= 0xdc00 && point <= 0xdfff) {
                        return fail("lone low surrogate");
                    }
                    if (point >= 0xd800 && point <= 0xdbff) {
                        unsigned low = 0;
                        // At the end of the text compare sees fewer than two characters and
                        // reports a difference, so no separate bounds check is needed.
                        if (text_.compare(pos_, 2, "\\u") != 0) {
                            return fail("lone high surrogate");
                        }
                        pos_ += 2;
                        if (!hex4(&low) || low < 0xdc00 || low > 0xdfff) {
                            return fail("bad surrogate pair");
                        }
                        // Each half carries 10 bits: d83d and de00 give 0x10000 + 0xf400 + 0x200 =
                        // 0x1f600.
                        point = 0x10000 + ((point - 0xd800) << 10) + (low - 0xdc00);
                    }
                    appendUtf8(point, out);
                    break;
                }
                default:
                    return fail("unknown escape");
            }
        }
    }

    bool parseArray(Value *value, int depth) {
        value->type = Value::Type::Array;
        ++pos_;
        skipSpace();
        // The empty array is settled before the loop, which demands an element on each turn. That
        // is what rejects "[1,]": after the comma parseValue meets the bracket.
        if (pos_ < text_.size() && text_[pos_] == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            // A fresh element each time, since strings and containers are filled by appending.
            Value element;
            if (!parseValue(&element, depth + 1)) {
                return false;
            }
            value->array.push_back(element);
            skipSpace();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == ']') {
                ++pos_;
                return true;
            }
            return fail("expected , or ]");
        }
    }

    bool parseObject(Value *value, int depth) {
        value->type = Value::Type::Object;
        ++pos_;
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_] != '"') {
                return fail("expected a member name");
            }
            std::string name;
            if (!parseString(&name)) {
                return false;
            }
            // Refused because a lookup by name would find only the first of two equal members. The
            // scan covers the members read so far, so its cost grows with the size of the object.
            if (value->has(name)) {
                return fail("member " + name + " twice");
            }
            skipSpace();
            if (pos_ >= text_.size() || text_[pos_] != ':') {
                return fail("expected :");
            }
            ++pos_;
            Value member;
            if (!parseValue(&member, depth + 1)) {
                return false;
            }
            // Members stay in the order of the text.
            value->object.emplace_back(name, member);
            skipSpace();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == '}') {
                ++pos_;
                return true;
            }
            return fail("expected , or }");
        }
    }

    // A reference, not a copy: the text must outlive the parser.
    const std::string &text_;
    size_t pos_ = 0;
    std::string error_;
};

}  // namespace

// Tells a missing member from one whose value is null, which operator[] cannot do clearly.
bool Value::has(const std::string &name) const {
    for (const auto &member : object) {
        if (member.first == name) {
            return true;
        }
    }
    return false;
}

// Returns a shared default Value for an unknown name, so chained lookups need no checks in
// between. A reference to a found member lasts only as long as this object and its member list
// stay unchanged.
const Value &Value::operator[](const std::string &name) const {
    static const Value kNull;
    for (const auto &member : object) {
        if (member.first == name) {
            return member.second;
        }
    }
    return kNull;
}

bool parse(const std::string &text, Value *value, std::string *error) {
    *value = Value();
    // The value was reset first because the parser appends to it; the text must therefore not be a
    // string held inside that value.
    return Parser(text).document(value, error);
}

}  // namespace json_reader
