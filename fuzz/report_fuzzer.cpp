// SPDX-License-Identifier: Apache-2.0
// report_fuzzer.cpp - the libFuzzer target for what authhost reads from the library's process:
// the records on the report pipe, which the library runs beside and can forge. Each input is the
// bytes of one pipe. They are walked here record by record, by a framing of the fuzzer's own,
// and what the parent makes of them (nextRecord, decodeStep, feedRecords in pieces of every
// size) must agree with that walk. Each payload is handed over in a block of exactly its stated
// size, so a read past it is AddressSanitizer's finding. The report keeps the library's texts raw;
// the text report made of it holds no control byte.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "child/report_assembly.h"
#include "child/step_wire.h"
#include "fuzz_check.h"
#include "output/text_output.h"

namespace {

using namespace qelvux::authhost;

constexpr uint8_t kFirstTag = 1;
constexpr uint8_t kLastTag = 7;

uint32_t littleWord(const uint8_t *bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

std::string bytesOf(const SecretBytes &bytes) {
    return std::string(bytes.chars(), bytes.size());
}

// Two steps are the same when they encode the same: the encoding holds every field.
std::string stepBytes(const Step &step) {
    SecretBytes out;
    encodeStep(step, &out);
    return bytesOf(out);
}

// The text report of what the library sent: its lines, and no control byte within them.
void checkTextReport(const RunReport &report) {
    FILE *out = tmpfile();
    FUZZ_CHECK(out != nullptr, "a temporary file for the text report");
    printRunText(out, report, false);
    rewind(out);
    for (int c = fgetc(out); c != EOF; c = fgetc(out)) {
        FUZZ_CHECK(c == '\n' || (c >= 0x20 && c != 0x7f),
                   "no text of the library's reaches a terminal raw");
    }
    (void)fclose(out);
}

// No text of the library's is longer than the report keeps: past that, its start and a count.
std::string keptText(const std::string &text) {
    if (text.size() <= kMaxLibraryText) {
        return text;
    }
    return text.substr(0, kMaxLibraryText) + "... (" + std::to_string(text.size()) +
           " bytes in all)";
}

// What the report must hold after the stream, worked out record by record.
struct Expected {
    std::string currentCall;
    std::vector<std::string> steps;  // each as stepBytes() writes it
    bool hasToken = false;
    std::string token;
    bool loadFailed = false;
    std::string loadFailure;
    std::vector<std::string> faults;
    size_t faultsNotKept = 0;
    std::vector<std::string> modules;
    bool corrupt = false;
    bool done = false;
    uint32_t finalMajor = 0;
};

// nextRecord at a record the walk found whole: it reports exactly that record, also from a
// block that ends where the record does; one byte short, that block holds no record yet.
void checkFraming(const uint8_t *data, size_t size, size_t at, uint32_t length) {
    size_t offset = at;
    WireRecord record;
    FUZZ_CHECK(nextRecord(data, size, &offset, &record) == WireParse::kRecord,
               "a whole record with a known tag is read");
    FUZZ_CHECK(record.tag == static_cast<WireTag>(data[at]) &&
                   record.payload == data + at + kWireHeaderSize && record.size == length &&
                   offset == at + kWireHeaderSize + length,
               "the record is its header's tag and stated size, and the offset moves past it");

    std::vector<unsigned char> alone(data + at, data + at + kWireHeaderSize + length);
    offset = 0;
    FUZZ_CHECK(nextRecord(alone.data(), alone.size(), &offset, &record) == WireParse::kRecord &&
                   offset == alone.size(),
               "a record is read from the bytes it states, nothing after them");
    std::vector<unsigned char> cut(alone.begin(), alone.end() - 1);
    offset = 0;
    FUZZ_CHECK(
        nextRecord(cut.data(), cut.size(), &offset, &record) == WireParse::kNeedMore && offset == 0,
        "a record one byte short is incomplete and consumes nothing");
}

// Any payload that decodes as a step is that step's one encoding.
bool decodeChecked(const uint8_t *header, const std::vector<unsigned char> &payload, Step *step) {
    WireRecord record{WireTag::kStep, payload.data(), payload.size()};
    if (!decodeStep(record, step)) {
        return false;
    }
    std::string original(reinterpret_cast<const char *>(header), kWireHeaderSize + payload.size());
    std::string again = stepBytes(*step);
    FUZZ_CHECK(again.size() == original.size() &&
                   again.compare(kWireHeaderSize, std::string::npos, original, kWireHeaderSize,
                                 std::string::npos) == 0,
               "a decoded step re-encodes to the same bytes");
    return true;
}

Expected walk(const uint8_t *data, size_t size) {
    Expected expected;
    size_t at = 0;
    while (size - at >= kWireHeaderSize) {
        uint8_t tag = data[at];
        uint32_t length = littleWord(data + at + 1);
        if (tag < kFirstTag || tag > kLastTag || length > kMaxWirePayload) {
            size_t offset = at;
            WireRecord record;
            FUZZ_CHECK(nextRecord(data, size, &offset, &record) == WireParse::kCorrupt,
                       "an unknown tag or an impossible length is a corrupt stream");
            expected.corrupt = true;
            return expected;
        }
        if (size - at - kWireHeaderSize < length) {
            break;
        }
        checkFraming(data, size, at, length);
        const uint8_t *header = data + at;
        std::vector<unsigned char> payload(header + kWireHeaderSize,
                                           header + kWireHeaderSize + length);
        std::string text(payload.begin(), payload.end());
        at += kWireHeaderSize + length;

        // Every payload goes through the step decoder, whatever its tag.
        Step step;
        bool isStep = decodeChecked(header, payload, &step);
        WireRecord record{static_cast<WireTag>(tag), payload.data(), payload.size()};
        uint32_t finalMajor = 0;
        bool isDone = decodeDone(record, &finalMajor);
        FUZZ_CHECK(isDone == (length == 4) && (!isDone || finalMajor == littleWord(header + 5)),
                   "the last record is its 32-bit status alone");

        switch (static_cast<WireTag>(tag)) {
            case WireTag::kBegin:
                expected.currentCall = keptText(text);
                break;
            case WireTag::kStep:
                if (!isStep) {
                    expected.corrupt = true;
                    return expected;
                }
                forEachText(step, [](std::string &text) { text = keptText(text); });
                expected.steps.push_back(stepBytes(step));
                break;
            case WireTag::kToken:
                if (expected.hasToken) {
                    expected.corrupt = true;
                    return expected;
                }
                expected.hasToken = true;
                expected.token = text;
                break;
            case WireTag::kLoadFailed:
                expected.loadFailed = true;
                expected.loadFailure = keptText(text);
                break;
            case WireTag::kFault:
                if (expected.faults.size() < kMaxFaultsKept) {
                    expected.faults.push_back(keptText(text));
                } else {
                    ++expected.faultsNotKept;
                }
                break;
            case WireTag::kModule:
                // A path longer than any path, or more libraries than a plug-in brings in, is
                // a forged record.
                if (text.size() > kMaxLibraryText || expected.modules.size() >= kMaxFaultsKept) {
                    expected.corrupt = true;
                    return expected;
                }
                expected.modules.push_back(text);
                break;
            case WireTag::kDone:
                if (!isDone) {
                    expected.corrupt = true;
                    return expected;
                }
                expected.done = true;
                expected.finalMajor = finalMajor;
                return expected;
        }
    }
    size_t offset = at;
    WireRecord record;
    FUZZ_CHECK(nextRecord(data, size, &offset, &record) == WireParse::kNeedMore && offset == at,
               "the incomplete rest of a stream waits for more");
    return expected;
}

void compare(const RunReport &report, const Expected &expected) {
    FUZZ_CHECK(report.reportCorrupt == expected.corrupt,
               "the stream is corrupt exactly when a "
               "record is");
    FUZZ_CHECK(report.connectionDone == expected.done, "done exactly when the last record came");
    FUZZ_CHECK(!report.connectionDone || report.finalMajor == expected.finalMajor,
               "the final status is the last record's");
    FUZZ_CHECK(report.currentCall == expected.currentCall, "the call is the one announced last");
    FUZZ_CHECK(report.steps.size() == expected.steps.size(), "one step for each step record");
    for (size_t i = 0; i < report.steps.size(); ++i) {
        FUZZ_CHECK(stepBytes(report.steps[i]) == expected.steps[i],
                   "each step is its record's, its texts kept raw and cut");
    }
    FUZZ_CHECK(report.hasToken == expected.hasToken && bytesOf(report.token) == expected.token,
               "the token is its record's bytes");
    FUZZ_CHECK(
        report.loadFailed == expected.loadFailed && report.loadFailure == expected.loadFailure,
        "the load failure is its record's text");
    FUZZ_CHECK(report.faults == expected.faults && report.faultsNotKept == expected.faultsNotKept,
               "one fault for each fault record, up to the number kept, and the rest counted");
    FUZZ_CHECK(report.otherModules.size() == expected.modules.size(),
               "one module for each module record");
    for (size_t i = 0; i < report.otherModules.size(); ++i) {
        FUZZ_CHECK(report.otherModules[i].path == expected.modules[i],
                   "each module is its record's path");
    }
}

struct Streamed {
    size_t calls = 0;
};

void countStep(void *context, RunReport *report) {
    auto *streamed = static_cast<Streamed *>(context);
    ++streamed->calls;
    FUZZ_CHECK(report->steps.size() == streamed->calls,
               "each step is handed on once, as soon as it is added");
}

// The stream fed in pieces of the given sizes, taken in turn.
void feedInPieces(const uint8_t *data, size_t size, const std::vector<size_t> &pieces,
                  const Expected &expected) {
    RunReport report;
    Streamed streamed;
    ReportAssembly assembly;
    assembly.report = &report;
    assembly.onStep = countStep;
    assembly.context = &streamed;
    size_t turn = 0;
    for (size_t at = 0; at < size;) {
        size_t piece = pieces[turn++ % pieces.size()];
        size_t count = size - at < piece ? size - at : piece;
        feedRecords(&assembly, data + at, count);
        at += count;
    }
    compare(report, expected);
    FUZZ_CHECK(streamed.calls == report.steps.size(), "every step was handed on");
    checkTextReport(report);

    // Whole records that would each change the report: after a corrupt record or the last one,
    // none of them may.
    bool atRecordBoundary = assembly.unread.empty();
    SecretBytes more;
    encodeText(WireTag::kFault, "a fault after the end", &more);
    Step step;
    step.operation = "gss_delete_sec_context";
    encodeStep(step, &more);
    encodeDone(1, &more);
    feedRecords(&assembly, more.data(), more.size());
    if (expected.corrupt || expected.done) {
        compare(report, expected);
        FUZZ_CHECK(streamed.calls == expected.steps.size(), "no step is handed on after the end");
    } else if (atRecordBoundary) {
        FUZZ_CHECK(report.faults.size() == expected.faults.size() + 1 && report.connectionDone,
                   "records after whole ones are read while the stream is good");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Expected expected = walk(data, size);
    feedInPieces(data, size, {size == 0 ? 1 : size}, expected);
    feedInPieces(data, size, {1, 5, 64, 3, 700}, expected);
    feedInPieces(data, size, {size / 2 + 1, 3}, expected);
    return 0;
}
