// SPDX-License-Identifier: Apache-2.0
// step_wire.cpp - the records, built of wire_fields.h's words and strings.
#include "child/step_wire.h"

#include <type_traits>
#include <vector>

#include "child/wire_fields.h"

namespace qelvux::authhost {
namespace {

void appendRecord(WireTag tag, const SecretBytes &payload, SecretBytes *out) {
    uint32_t length = static_cast<uint32_t>(payload.size());
    unsigned char header[kWireHeaderSize] = {
        static_cast<unsigned char>(tag), static_cast<unsigned char>(length),
        static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length >> 16),
        static_cast<unsigned char>(length >> 24)};
    out->append(header, sizeof header);
    out->append(payload.data(), payload.size());
}

// Writes each field of a record as its fields() lists it: a number, a flag or the kind as one
// 32-bit word, a text and a list with their lengths first.
struct FieldWriter {
    SecretBytes *out;

    template <class T>
    requires std::is_scalar_v<T>
    void operator()(T value) {
        putWireU32(out, static_cast<uint32_t>(value));
    }
    void operator()(const std::string &text) {
        putWireBytes(out, text.data(), text.size());
    }
    template <class T>
    void operator()(const std::vector<T> &items) {
        putWireU32(out, static_cast<uint32_t>(items.size()));
        for (const T &item : items) {
            (*this)(item);
        }
    }
    template <FieldRecord T>
    void operator()(const T &record) {
        T::fields(record, *this);
    }
};

struct FieldReader {
    WireReader *in;

    template <class T>
    requires std::is_scalar_v<T>
    void operator()(T &value) {
        // A flag, and the kind of step, is 0 or 1 (WireReader::flag); a number any word.
        value =
            static_cast<T>(std::is_same_v<T, bool> || std::is_enum_v<T> ? in->flag() : in->u32());
    }
    void operator()(std::string &text) {
        text = in->text();
    }
    template <class T>
    void operator()(std::vector<T> &items) {
        uint32_t count = in->u32();
        // An item takes at least what an empty one does: a count beyond the rest is a lie.
        SecretBytes empty;
        FieldWriter{&empty}(T{});
        if (!in->ok || count > (in->size - in->at) / empty.size()) {
            in->ok = false;
            return;
        }
        for (uint32_t i = 0; i < count && in->ok; ++i) {
            (*this)(items.emplace_back());
        }
    }
    template <FieldRecord T>
    void operator()(T &record) {
        T::fields(record, *this);
    }
};

}  // namespace

void encodeText(WireTag tag, const std::string &text, SecretBytes *out) {
    encodeBytes(tag, reinterpret_cast<const unsigned char *>(text.data()), text.size(), out);
}

void encodeBytes(WireTag tag, const unsigned char *bytes, size_t size, SecretBytes *out) {
    appendRecord(tag, SecretBytes(bytes, size), out);
}

void encodeDone(uint32_t finalMajor, SecretBytes *out) {
    SecretBytes payload;
    putWireU32(&payload, finalMajor);
    appendRecord(WireTag::kDone, payload, out);
}

void encodeStep(const Step &step, SecretBytes *record) {
    SecretBytes payload;
    FieldWriter{&payload}(step);
    appendRecord(WireTag::kStep, payload, record);
}

WireParse nextRecord(const unsigned char *bytes, size_t size, size_t *offset, WireRecord *record) {
    size_t at = *offset;
    if (size - at < kWireHeaderSize) {
        return WireParse::kNeedMore;
    }
    uint32_t length =
        static_cast<uint32_t>(bytes[at + 1]) | static_cast<uint32_t>(bytes[at + 2]) << 8 |
        static_cast<uint32_t>(bytes[at + 3]) << 16 | static_cast<uint32_t>(bytes[at + 4]) << 24;
    if (bytes[at] < static_cast<uint8_t>(WireTag::kBegin) ||
        bytes[at] > static_cast<uint8_t>(WireTag::kDone) || length > kMaxWirePayload) {
        return WireParse::kCorrupt;
    }
    if (size - at - kWireHeaderSize < length) {
        return WireParse::kNeedMore;
    }
    record->tag = static_cast<WireTag>(bytes[at]);
    record->payload = bytes + at + kWireHeaderSize;
    record->size = length;
    *offset = at + kWireHeaderSize + length;
    return WireParse::kRecord;
}

std::string decodeText(const WireRecord &record) {
    return std::string(reinterpret_cast<const char *>(record.payload), record.size);
}

bool decodeDone(const WireRecord &record, uint32_t *finalMajor) {
    WireReader in{record.payload, record.size};
    *finalMajor = in.u32();
    return in.ok && in.at == record.size;
}

bool decodeStep(const WireRecord &record, Step *step) {
    WireReader in{record.payload, record.size};
    FieldReader{&in}(*step);
    return in.ok && in.at == record.size;
}

}  // namespace qelvux::authhost
