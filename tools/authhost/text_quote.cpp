// text_quote.cpp - C-style quoting.
#include "text_quote.h"

#include <stdio.h>

namespace authhost {

std::string quoted(const char *bytes, size_t size) {
    std::string out = "\"";
    for (size_t i = 0; i < size; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c >= 0x20 && c < 0x7f) {
                    out += static_cast<char>(c);
                } else {
                    char escape[5];
                    snprintf(escape, sizeof escape, "\\x%02x", c);
                    out += escape;
                }
        }
    }
    out += '"';
    return out;
}

std::string quoted(const std::string &bytes) {
    return quoted(bytes.data(), bytes.size());
}

std::string quotedShort(const char *bytes, size_t size) {
    constexpr size_t kShown = 48;
    if (size <= kShown + 16) {
        return quoted(bytes, size);
    }
    return quoted(bytes, kShown) + "... (" + std::to_string(size) + " bytes in all)";
}

std::string quotedShort(const std::string &bytes) {
    return quotedShort(bytes.data(), bytes.size());
}

}  // namespace authhost
