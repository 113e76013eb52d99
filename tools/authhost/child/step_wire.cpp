// SPDX-License-Identifier: Apache-2.0
// step_wire.cpp - the records, built of wire_fields.h's words and strings.
#include "child/step_wire.h"

#include <string.h>

#include "child/wire_fields.h"

namespace qelvux::authhost {
namespace {

void putString(SecretBytes *out, const std::string &text) {
    putWireBytes(out, text.data(), text.size());
}

void appendRecord(WireTag tag, const SecretBytes &payload, SecretBytes *out) {
    uint32_t length = static_cast<uint32_t>(payload.size());
    unsigned char header[kWireHeaderSize] = {
        static_cast<unsigned char>(tag), static_cast<unsigned char>(length),
        static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length >> 16),
        static_cast<unsigned char>(length >> 24)};
    out->append(header, sizeof header);
    out->append(payload.data(), payload.size());
}

void putStatusText(SecretBytes *out, const StatusText &text) {
    putWireU32(out, text.asked);
    putWireU32(out, text.displayMajor);
    putWireU32(out, text.delivered);
    putString(out, text.text);
}

StatusText readStatusText(WireReader *in) {
    StatusText text;
    text.asked = in->flag();
    text.displayMajor = in->u32();
    text.delivered = in->flag();
    text.text = in->text();
    return text;
}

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
    SecretBytes *out = &payload;
    putString(out, step.operation);
    putString(out, step.what);
    putWireU32(out, step.kind == StepKind::kGssStatus);
    putWireU32(out, step.failed);
    putWireU32(out, static_cast<uint32_t>(step.code));
    putWireU32(out, step.hasErrorText);
    putString(out, step.errorText);
    putWireU32(out, static_cast<uint32_t>(step.errorTextLength));
    putWireU32(out, step.major);
    putWireU32(out, step.minorWritten);
    putWireU32(out, step.minor);
    putStatusText(out, step.majorText);
    putStatusText(out, step.minorText);
    putWireU32(out, static_cast<uint32_t>(step.log.size()));
    for (const LogLine &line : step.log) {
        putWireU32(out, static_cast<uint32_t>(line.level));
        putString(out, line.text);
        putWireU32(out, static_cast<uint32_t>(line.length));
    }
    putWireU32(out, static_cast<uint32_t>(step.notes.size()));
    for (const std::string &note : step.notes) {
        putString(out, note);
    }
    putString(out, step.hint);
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
    step->operation = in.text();
    step->what = in.text();
    step->kind = in.flag() ? StepKind::kGssStatus : StepKind::kPluginCode;
    step->failed = in.flag();
    step->code = in.i32();
    step->hasErrorText = in.flag();
    step->errorText = in.text();
    step->errorTextLength = in.i32();
    step->major = in.u32();
    step->minorWritten = in.flag();
    step->minor = in.u32();
    step->majorText = readStatusText(&in);
    step->minorText = readStatusText(&in);
    uint32_t lines = in.u32();
    // Each line takes at least 12 bytes: a count beyond what is left is a lie.
    if (!in.ok || lines > (record.size - in.at) / 12) {
        return false;
    }
    for (uint32_t i = 0; i < lines && in.ok; ++i) {
        LogLine line;
        line.level = in.i32();
        line.text = in.text();
        line.length = in.i32();
        step->log.push_back(line);
    }
    uint32_t notes = in.u32();
    if (!in.ok || notes > (record.size - in.at) / 4) {
        return false;
    }
    for (uint32_t i = 0; i < notes && in.ok; ++i) {
        step->notes.push_back(in.text());
    }
    step->hint = in.text();
    return in.ok && in.at == record.size;
}

}  // namespace qelvux::authhost
