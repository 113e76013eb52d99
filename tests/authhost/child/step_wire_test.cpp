// SPDX-License-Identifier: Apache-2.0
// step_wire_test.cpp - the records the library's process sends: every field of a step comes
// back as it went, and a stream cut or changed anywhere is read as incomplete or corrupt, never
// past its end.
#include <gtest/gtest.h>

#include "child/report_assembly.h"
#include "child/step_wire.h"

namespace {

using namespace qelvux::authhost;

// Every field differs from its default and from the fields beside it, so that a field dropped,
// swapped or read as its neighbour shows.
Step fullStep() {
    Step step;
    step.operation = "gss_init_sec_context";
    step.what = "first call: {}";
    step.named = std::string("target\0name", 11);
    step.kind = StepKind::kGssStatus;
    step.failed = true;
    step.code = -13;
    step.hasErrorText = true;
    step.errorText = std::string("text\0with a zero", 16);
    step.errorTextLength = 99;
    step.major = 0x000d0000u;
    step.minorWritten = true;
    step.minor = 0xffffffffu;
    step.majorText = {true, 0x00020000u, false, "major"};
    step.minorText = {false, 0x00010000u, true, "minor"};
    step.log = {{2, "one", 3}, {-1, "", -5}};
    step.notes = {"a", "b"};
    step.hint = "hint";
    return step;
}

// The other value of every flag and kind, and empty lists.
Step otherStep() {
    Step step;
    step.operation = "gss_release_buffer";
    step.kind = StepKind::kPluginCode;
    step.code = 7;
    step.errorTextLength = -1;
    step.major = 1;
    step.minor = 2;
    step.majorText = {false, 3, true, ""};
    step.minorText = {true, 4, false, "x"};
    return step;
}

// Lines or notes of the smallest size each can have, many more of them than the rest of the
// step: the counts' sanity bounds must let them through.
Step emptyLinesStep() {
    Step step;
    step.log.assign(20, LogLine{});
    return step;
}

Step emptyNotesStep() {
    Step step;
    step.operation = "notes";
    step.notes.assign(20, std::string());
    return step;
}

// A failed comparison names the fields, as the field list gives them.
struct FieldPrinter {
    std::ostream *out;
    void operator()(const std::string &text) {
        *out << testing::PrintToString(text) << ' ';
    }
    void operator()(StepKind kind) {
        *out << (kind == StepKind::kGssStatus ? "gss " : "plug-in ");
    }
    template <class T>
    void operator()(const std::vector<T> &items) {
        *out << '[';
        for (const T &item : items) {
            (*this)(item);
        }
        *out << "] ";
    }
    template <class T>
    void operator()(const T &value) {
        if constexpr (FieldRecord<T>) {
            *out << '{';
            T::fields(value, *this);
            *out << "} ";
        } else {
            *out << value << ' ';
        }
    }
};

}  // namespace

namespace qelvux::authhost {
void PrintTo(const Step &step, std::ostream *out) {
    FieldPrinter{out}(step);
}
}  // namespace qelvux::authhost

namespace {

TEST(StepWire, AStepComesBackAsItWent) {
    for (const Step &sent : {fullStep(), otherStep(), emptyLinesStep(), emptyNotesStep()}) {
        SCOPED_TRACE(sent.operation);
        SecretBytes stream;
        encodeStep(sent, &stream);
        size_t offset = 0;
        WireRecord record;
        ASSERT_EQ(nextRecord(stream.data(), stream.size(), &offset, &record), WireParse::kRecord);
        EXPECT_EQ(record.tag, WireTag::kStep);
        EXPECT_EQ(offset, stream.size());
        Step back;
        ASSERT_TRUE(decodeStep(record, &back));
        EXPECT_EQ(back, sent);
    }
}

// A step is its fields and nothing else: a payload cut anywhere, or with a byte more, is not one.
TEST(StepWire, APayloadOfAnyOtherLengthIsNoStep) {
    SecretBytes stream;
    encodeStep(fullStep(), &stream);
    std::string payload(stream.chars() + kWireHeaderSize, stream.size() - kWireHeaderSize);
    std::string longer = payload + std::string(1, '\0');
    Step step;
    WireRecord record;
    record.tag = WireTag::kStep;
    record.payload = reinterpret_cast<const unsigned char *>(payload.data());
    record.size = payload.size();
    ASSERT_TRUE(decodeStep(record, &step));
    for (size_t size = 0; size < payload.size(); ++size) {
        record.size = size;
        Step cut;
        EXPECT_FALSE(decodeStep(record, &cut)) << size;
    }
    record.payload = reinterpret_cast<const unsigned char *>(longer.data());
    record.size = longer.size();
    EXPECT_FALSE(decodeStep(record, &step));
    uint32_t major = 0;
    const unsigned char done[] = {1, 2, 3, 4, 5};
    record.tag = WireTag::kDone;
    record.payload = done;
    record.size = 4;
    ASSERT_TRUE(decodeDone(record, &major));
    EXPECT_EQ(major, 0x04030201u);
    for (size_t size : {size_t{0}, size_t{3}, size_t{5}}) {
        record.size = size;
        EXPECT_FALSE(decodeDone(record, &major)) << size;
    }
}

// Every byte of the length counts, up to the largest payload a record may have.
TEST(StepWire, ARecordOfAnyLengthKeepsItsLength) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{0xff}, size_t{0x100}, size_t{0x8000},
                        size_t{0x12345}, size_t{kMaxWirePayload}}) {
        std::string text(size, 'x');
        if (size > 0) {
            text[size - 1] = 'y';
        }
        SecretBytes stream;
        encodeText(WireTag::kFault, text, &stream);
        ASSERT_EQ(stream.size(), kWireHeaderSize + size);
        size_t offset = 0;
        WireRecord record;
        ASSERT_EQ(nextRecord(stream.data(), stream.size(), &offset, &record), WireParse::kRecord)
            << size;
        EXPECT_EQ(record.tag, WireTag::kFault);
        EXPECT_EQ(record.size, size);
        EXPECT_EQ(offset, stream.size());
        EXPECT_EQ(decodeText(record), text) << size;
    }
    const unsigned char tooLong[] = {6, 0x01, 0x00, 0x10, 0x00};  // one byte past the largest
    size_t offset = 0;
    WireRecord record;
    EXPECT_EQ(nextRecord(tooLong, sizeof tooLong, &offset, &record), WireParse::kCorrupt);
    // Whatever the top byte, the length is too large: it never wraps to a small one.
    for (unsigned top = 1; top <= 0xff; ++top) {
        const unsigned char header[] = {6, 1, 0, 0, static_cast<unsigned char>(top), 'a'};
        offset = 0;
        EXPECT_EQ(nextRecord(header, sizeof header, &offset, &record), WireParse::kCorrupt) << top;
    }
    // A payload too long for the reader is refused by it, not taken for a shorter one.
    SecretBytes huge;
    encodeText(WireTag::kFault, std::string((size_t{1} << 24) + 1, 'x'), &huge);
    offset = 0;
    EXPECT_EQ(nextRecord(huge.data(), huge.size(), &offset, &record), WireParse::kCorrupt);
    const unsigned char largest[] = {6, 0x00, 0x00, 0x10, 0x00};
    EXPECT_EQ(nextRecord(largest, sizeof largest, &offset, &record), WireParse::kNeedMore);
    EXPECT_EQ(offset, 0u);
}

TEST(StepWire, ACutOrChangedStreamIsNeverReadPastItsEnd) {
    SecretBytes stream;
    encodeStep(fullStep(), &stream);
    encodeDone(0, &stream);
    std::string bytes(stream.chars(), stream.size());
    // Every cut: either a record is still incomplete, or what is whole decodes.
    for (size_t size = 0; size < bytes.size(); ++size) {
        size_t offset = 0;
        WireRecord record;
        WireParse parse = nextRecord(reinterpret_cast<const unsigned char *>(bytes.data()), size,
                                     &offset, &record);
        EXPECT_NE(parse, WireParse::kCorrupt) << size;
    }
    // Every single byte changed: decoding may fail, but stays within the record.
    for (size_t at = 0; at < bytes.size(); ++at) {
        std::string changed = bytes;
        changed[at] = static_cast<char>(changed[at] ^ 0xff);
        size_t offset = 0;
        WireRecord record;
        const auto *data = reinterpret_cast<const unsigned char *>(changed.data());
        while (nextRecord(data, changed.size(), &offset, &record) == WireParse::kRecord) {
            Step step;
            uint32_t major = 0;
            (void)decodeStep(record, &step);
            (void)decodeDone(record, &major);
            EXPECT_LE(record.payload + record.size, data + changed.size());
        }
    }
    const unsigned char unknownTag[] = {0, 0, 0, 0, 0};
    size_t offset = 0;
    WireRecord record;
    EXPECT_EQ(nextRecord(unknownTag, sizeof unknownTag, &offset, &record), WireParse::kCorrupt);
    const unsigned char hugeLength[] = {2, 0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(nextRecord(hugeLength, sizeof hugeLength, &offset, &record), WireParse::kCorrupt);
}

// A flag is written as 0 or 1; a record with any other value there was written by someone else,
// and reading it as "true" would give a step that encodes differently from its record.
TEST(StepWire, AFlagOtherThanZeroOrOneIsACorruptStep) {
    Step sent = fullStep();
    SecretBytes stream;
    encodeStep(sent, &stream);
    const size_t kindFlag = kWireHeaderSize + 4 + sent.operation.size() + 4 + sent.what.size();
    const size_t failedFlag = kindFlag + 4;
    const struct {
        size_t at;
        uint32_t value;
        bool decodes;
    } cases[] = {{kindFlag, 1, true},   {kindFlag, 0, true},        {kindFlag, 2, false},
                 {failedFlag, 1, true}, {failedFlag, 0x100, false}, {kindFlag, 0xffffffffu, false}};
    for (const auto &c : cases) {
        std::string bytes(stream.chars(), stream.size());
        for (int i = 0; i < 4; ++i) {
            bytes[c.at + static_cast<size_t>(i)] = static_cast<char>(c.value >> (8 * i));
        }
        WireRecord record{WireTag::kStep,
                          reinterpret_cast<const unsigned char *>(bytes.data()) + kWireHeaderSize,
                          bytes.size() - kWireHeaderSize};
        Step back;
        EXPECT_EQ(decodeStep(record, &back), c.decodes) << c.at << " " << c.value;
    }
}

// The parent takes records in any pieces they arrive in, and nothing after the last one.
TEST(ReportAssembly, RecordsSplitAnywhereAddUpToTheSameReport) {
    SecretBytes stream;
    encodeText(WireTag::kBegin, "GenerateInitialCredential", &stream);
    encodeStep(fullStep(), &stream);
    const unsigned char token[] = {1, 2, 3};
    encodeBytes(WireTag::kToken, token, sizeof token, &stream);
    encodeText(WireTag::kFault, "a fault \x1b[2J", &stream);
    encodeText(WireTag::kModule, "/lib/libother.so", &stream);
    encodeDone(0, &stream);
    encodeText(WireTag::kFault, "after the end", &stream);
    for (size_t piece : {size_t{1}, size_t{3}, size_t{7}, stream.size()}) {
        RunReport report;
        ReportAssembly assembly;
        assembly.report = &report;
        for (size_t at = 0; at < stream.size(); at += piece) {
            size_t size = stream.size() - at < piece ? stream.size() - at : piece;
            feedRecords(&assembly, stream.data() + at, size);
        }
        EXPECT_TRUE(report.connectionDone) << piece;
        EXPECT_FALSE(report.reportCorrupt) << piece;
        EXPECT_EQ(report.currentCall, "GenerateInitialCredential");
        ASSERT_EQ(report.steps.size(), 1u);
        EXPECT_EQ(report.token.size(), 3u);
        ASSERT_EQ(report.faults.size(), 1u) << "nothing after the last record counts";
        EXPECT_EQ(report.faults[0], "a fault \x1b[2J") << "kept raw, for the renderers to quote";
        ASSERT_EQ(report.otherModules.size(), 1u);
        EXPECT_EQ(report.finalMajor, 0u);
    }
}

// The report keeps the library's texts raw, each cut to kMaxLibraryText wherever it is in a step:
// a forged megabyte costs no more than the part that is shown.
TEST(ReportAssembly, TextsAreKeptRawAndCut) {
    const std::string control = "op\x1b[2J";
    const std::string huge(kMaxLibraryText + 1, 'x');
    const std::string cut = std::string(kMaxLibraryText, 'x') + "... (" +
                            std::to_string(huge.size()) + " bytes in all)";
    Step sent = fullStep();
    sent.operation = control;
    sent.majorText.text = huge;
    sent.log[1].text = huge;
    sent.notes = {"plain note", huge};
    sent.named = huge;
    SecretBytes stream;
    encodeStep(sent, &stream);
    encodeText(WireTag::kBegin, huge, &stream);
    encodeText(WireTag::kLoadFailed, "cannot load\x1b[31m", &stream);
    encodeText(WireTag::kFault, huge, &stream);
    RunReport report;
    ReportAssembly assembly;
    assembly.report = &report;
    feedRecords(&assembly, stream.data(), stream.size());
    ASSERT_FALSE(report.reportCorrupt);
    ASSERT_EQ(report.steps.size(), 1u);
    Step expected = sent;
    expected.majorText.text = cut;
    expected.log[1].text = cut;
    expected.notes[1] = cut;
    expected.named = cut;
    EXPECT_EQ(report.steps[0], expected);
    EXPECT_EQ(report.currentCall, cut);
    EXPECT_TRUE(report.loadFailed);
    EXPECT_EQ(report.loadFailure, "cannot load\x1b[31m");
    EXPECT_EQ(report.faults, std::vector<std::string>{cut});
}

// Each step is handed on as soon as it is in the report, once, with the report it is in.
TEST(ReportAssembly, EachStepIsHandedOnAsItArrives) {
    struct Seen {
        RunReport *report = nullptr;
        std::vector<size_t> steps;  // the report's step count at each call
    } seen;
    RunReport report;
    ReportAssembly assembly;
    assembly.report = &report;
    assembly.context = &seen;
    assembly.onStep = [](void *context, RunReport *current) {
        auto *s = static_cast<Seen *>(context);
        s->report = current;
        s->steps.push_back(current->steps.size());
    };
    SecretBytes stream;
    encodeStep(fullStep(), &stream);
    encodeText(WireTag::kFault, "between", &stream);
    encodeStep(otherStep(), &stream);
    // The second step arrives in two pieces: it is handed on once, when whole.
    const size_t half = stream.size() - 10;
    feedRecords(&assembly, stream.data(), half);
    EXPECT_EQ(seen.steps, std::vector<size_t>{1});
    feedRecords(&assembly, stream.data() + half, stream.size() - half);
    EXPECT_EQ(seen.report, &report);
    EXPECT_EQ(seen.steps, (std::vector<size_t>{1, 2}));
    ASSERT_EQ(report.steps.size(), 2u);
    EXPECT_EQ(report.steps[1].operation, "gss_release_buffer");
}

// A record that does not decode is a corrupt report, and nothing after it is believed.
TEST(ReportAssembly, ARecordThatDoesNotDecodeIsACorruptReport) {
    const unsigned char token[] = {1};
    SecretBytes secondToken;
    encodeBytes(WireTag::kToken, token, sizeof token, &secondToken);
    encodeBytes(WireTag::kToken, token, sizeof token, &secondToken);
    SecretBytes badStep;
    encodeText(WireTag::kStep, "not a step", &badStep);
    SecretBytes badDone;
    encodeText(WireTag::kDone, "no", &badDone);
    SecretBytes badTag;
    const unsigned char zeroTag[] = {0, 0, 0, 0, 0};
    badTag.append(zeroTag, sizeof zeroTag);
    const struct {
        const char *name;
        const SecretBytes &stream;
    } rows[] = {
        {"second token", secondToken}, {"step", badStep}, {"done", badDone}, {"tag", badTag}};
    for (const auto &row : rows) {
        SecretBytes stream(row.stream.data(), row.stream.size());
        encodeText(WireTag::kFault, "after the corrupt record", &stream);
        encodeStep(fullStep(), &stream);
        RunReport report;
        ReportAssembly assembly;
        assembly.report = &report;
        feedRecords(&assembly, stream.data(), stream.size());
        EXPECT_TRUE(report.reportCorrupt) << row.name;
        EXPECT_FALSE(report.connectionDone) << row.name;
        EXPECT_TRUE(report.faults.empty()) << row.name;
        EXPECT_TRUE(report.steps.empty()) << row.name;
        // A later piece is not read either.
        SecretBytes more;
        encodeText(WireTag::kFault, "later", &more);
        feedRecords(&assembly, more.data(), more.size());
        EXPECT_TRUE(report.faults.empty()) << row.name;
    }
}

}  // namespace
