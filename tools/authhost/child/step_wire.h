// SPDX-License-Identifier: Apache-2.0
// step_wire.h - how the library's process tells authhost what it saw: framed records on a pipe,
// each a tag, a 32-bit length and the payload. The parent trusts none of it beyond its framing:
// the library runs in that process and could write anything there.
#ifndef AUTHHOST_STEP_WIRE_H
#define AUTHHOST_STEP_WIRE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "model/reports.h"
#include "secret/secret_bytes.h"

namespace qelvux::authhost {

enum class WireTag : uint8_t {
    kBegin = 1,   // text: the call about to be made
    kStep,        // a finished step
    kToken,       // the token's bytes, copied before the buffer went back
    kLoadFailed,  // text: the library could not be loaded or initialised
    kFault,       // text: the library broke the host's contract
    kModule,      // text: another library that loading the plug-in brought in
    kDone,        // u32: the exchange's final major status; every step ran
};

constexpr size_t kWireHeaderSize = 5;
// No record comes near this; a larger claim is a corrupt stream.
constexpr uint32_t kMaxWirePayload = 1024 * 1024;

// Appends one record to out.
void encodeText(WireTag tag, const std::string &text, SecretBytes *out);
void encodeStep(const Step &step, SecretBytes *out);
void encodeBytes(WireTag tag, const unsigned char *bytes, size_t size, SecretBytes *out);
void encodeDone(uint32_t finalMajor, SecretBytes *out);

struct WireRecord {
    WireTag tag = WireTag::kBegin;
    const unsigned char *payload = nullptr;
    size_t size = 0;
};

enum class WireParse { kRecord, kNeedMore, kCorrupt };

// Reads the record that starts at bytes[*offset], advancing *offset past it.
WireParse nextRecord(const unsigned char *bytes, size_t size, size_t *offset, WireRecord *record);

// False when the payload is not a well-formed step.
bool decodeStep(const WireRecord &record, Step *step);
std::string decodeText(const WireRecord &record);
bool decodeDone(const WireRecord &record, uint32_t *finalMajor);

}  // namespace qelvux::authhost

#endif  // AUTHHOST_STEP_WIRE_H
