// SPDX-License-Identifier: Apache-2.0
// json_writer.cpp - the commas, the indentation and the string escapes.
#include "output/json_writer.h"

#include <string.h>

#include "model/hex_digits.h"
#include "output/hex_dump.h"
#include "output/hidden_characters.h"
#include "output/utf8.h"

namespace qelvux::authhost {
namespace {

template <typename Emit>
void escape(const char *text, size_t size, Emit emit) {
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
    emit("\"", 1);
    for (size_t i = 0; i < size;) {
        unsigned char c = bytes[i];
        if (c == '"' || c == '\\') {
            const char escaped[] = {'\\', static_cast<char>(c)};
            emit(escaped, sizeof escaped);
        } else if (c == '\n') {
            emit("\\n", 2);
        } else if (c == '\t') {
            emit("\\t", 2);
        } else if (c == '\r') {
            emit("\\r", 2);
        } else if (c < 0x20 || c == 0x7f) {
            const char control[] = {'\\', 'u', '0', '0', hexDigit(c >> 4), hexDigit(c)};
            emit(control, sizeof control);
        } else if (c < 0x80) {
            emit(text + i, 1);
        } else {
            size_t length = utf8SequenceLength(bytes + i, size - i);
            if (length == 0) {
                emit("\\ufffd", 6);
                ++i;
                continue;
            }
            uint32_t point = utf8CodePoint(bytes + i, length);
            if (isHiddenCharacter(point)) {
                // Every one of them is below U+10000: one \u escape.
                const char hidden[] = {'\\',
                                       'u',
                                       hexDigit(point >> 12),
                                       hexDigit(point >> 8),
                                       hexDigit(point >> 4),
                                       hexDigit(point)};
                emit(hidden, sizeof hidden);
            } else {
                emit(text + i, length);
            }
            i += length;
            continue;
        }
        ++i;
    }
    emit("\"", 1);
}

}  // namespace

bool isValidUtf8(const unsigned char *bytes, size_t size) {
    for (size_t i = 0; i < size;) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        size_t length = utf8SequenceLength(bytes + i, size - i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

void JsonWriter::newline() {
    fputc('\n', out_);
    for (size_t i = 0; i < levels_.size(); ++i) {
        fputs("  ", out_);
    }
}

void JsonWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!levels_.empty()) {
        if (levels_.back()++ > 0) {
            fputc(',', out_);
        }
        newline();
    }
}

void JsonWriter::key(const char *name) {
    beforeValue();
    escape(name, strlen(name),
           [this](const char *piece, size_t length) { fwrite(piece, 1, length, out_); });
    fputs(": ", out_);
    afterKey_ = true;
}

void JsonWriter::open(char bracket) {
    beforeValue();
    fputc(bracket, out_);
    levels_.push_back(0);
}

void JsonWriter::close(char bracket) {
    bool hadMembers = levels_.back() > 0;
    levels_.pop_back();
    if (hadMembers) {
        newline();
    }
    fputc(bracket, out_);
}

void JsonWriter::string(const char *bytes, size_t size) {
    beforeValue();
    escape(bytes, size,
           [this](const char *piece, size_t length) { fwrite(piece, 1, length, out_); });
}

void JsonWriter::stringOrNull(bool present, const std::string &bytes) {
    if (present) {
        string(bytes);
    } else {
        null();
    }
}

void JsonWriter::putNumberOrNull(const char *name, bool present, long long value) {
    key(name);
    if (present) {
        number(value);
    } else {
        null();
    }
}

void JsonWriter::number(long long value) {
    beforeValue();
    fprintf(out_, "%lld", value);
}

void JsonWriter::boolean(bool value) {
    beforeValue();
    fputs(value ? "true" : "false", out_);
}

void JsonWriter::null() {
    beforeValue();
    fputs("null", out_);
}

void JsonWriter::hexString(const unsigned char *bytes, size_t size, ByteRange masked) {
    beforeValue();
    fputc('"', out_);
    writeHexString(out_, bytes, size, masked);
    fputc('"', out_);
}

void JsonWriter::finish() {
    fputc('\n', out_);
}

}  // namespace qelvux::authhost
