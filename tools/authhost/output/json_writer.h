// SPDX-License-Identifier: Apache-2.0
// json_writer.h - writes one JSON document to a stream as it goes, indented two spaces, with
// strings escaped (control bytes as \u00XX, bytes that are not UTF-8 as U+FFFD).
#ifndef AUTHHOST_JSON_WRITER_H
#define AUTHHOST_JSON_WRITER_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "model/token_format.h"

namespace qelvux::authhost {

class JsonWriter {
  public:
    explicit JsonWriter(FILE *out) : out_(out) {}
    // Ends the document with a line end.
    void finish();

    void beginObject() {
        open('{');
    }
    void endObject() {
        close('}');
    }
    void beginArray() {
        open('[');
    }
    void endArray() {
        close(']');
    }
    // The name of the next member of the current object.
    void key(const char *name);

    void string(const char *bytes, size_t size);
    void string(const std::string &bytes) {
        string(bytes.data(), bytes.size());
    }
    void stringOrNull(bool present, const std::string &bytes);
    void number(long long value);
    void boolean(bool value);
    void null();
    // A string of hex digits, "00" for each masked byte.
    void hexString(const unsigned char *bytes, size_t size, ByteRange masked);

    // A member of the current object: its name and its value.
    void putString(const char *name, const std::string &bytes) {
        key(name);
        string(bytes);
    }
    void putStringOrNull(const char *name, bool present, const std::string &bytes) {
        key(name);
        stringOrNull(present, bytes);
    }
    void putNumber(const char *name, long long value) {
        key(name);
        number(value);
    }
    void putNumberOrNull(const char *name, bool present, long long value);
    void putBoolean(const char *name, bool value) {
        key(name);
        boolean(value);
    }

  private:
    void open(char bracket);
    void close(char bracket);
    void beforeValue();
    void newline();

    FILE *out_;
    // The members or elements written so far at each open level.
    std::vector<size_t> levels_;
    bool afterKey_ = false;
};

// True when a JSON string can carry the bytes exactly.
bool isValidUtf8(const unsigned char *bytes, size_t size);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_JSON_WRITER_H
