// json_reader.h - a strict little JSON parser, so the tests can check that authhost's --json
// output is one valid document and read its members.
#ifndef AUTHHOST_TESTS_JSON_READER_H
#define AUTHHOST_TESTS_JSON_READER_H

#include <string>
#include <utility>
#include <vector>

namespace json_reader {

struct Value {
    enum class Type { Null, Boolean, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string string;  // UTF-8, escapes resolved
    std::vector<Value> array;
    std::vector<std::pair<std::string, Value>> object;

    bool isNull() const {
        return type == Type::Null;
    }
    bool has(const std::string &name) const;
    // The member, or a null value when there is none.
    const Value &operator[](const std::string &name) const;
    const Value &operator[](size_t index) const {
        return array.at(index);
    }
    long long integer() const {
        return static_cast<long long>(number);
    }
};

// False with a message naming the offset when text is not exactly one JSON document.
bool parse(const std::string &text, Value *value, std::string *error);

}  // namespace json_reader

#endif  // AUTHHOST_TESTS_JSON_READER_H
