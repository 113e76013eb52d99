// SPDX-License-Identifier: Apache-2.0
// step_wire_test.cpp - the records the library's process sends: every field of a step comes
// back as it went, and a stream cut or changed anywhere is read as incomplete or corrupt, never
// past its end.
#include <gtest/gtest.h>

#include "report_assembly.h"
#include "step_wire.h"

namespace {

using namespace qelvux::authhost;

// Builds the step the tests send, with values picked to expose a lossy encoding: negative numbers,
// an embedded zero byte, an all-ones minor status and lengths that disagree with their texts. Each
// call returns an equal, fresh step, so a test can encode one and compare against another or take
// its field sizes for offsets.
Step fullStep() {
    Step step;
    step.operation = "gss_init_sec_context";
    step.what = "first call";
    step.kind = StepKind::kGssStatus;
    step.failed = true;
    step.code = -13;
    step.hasErrorText = true;
    // The explicit length keeps the text whole: 4 characters, the zero and 11 more make 16. Built
    // from the literal alone, the string would end at "text".
    step.errorText = std::string("text\0with a zero", 16);
    // Deliberately not 16: a decoder that worked the length out from the text instead of carrying
    // the field would be caught.
    step.errorTextLength = 99;
    step.major = 0x000d0000u;
    step.minorWritten = true;
    step.minor = 0xffffffffu;
    step.majorText = {true, 0, true, "major"};
    step.minorText = {true, 0x00010000u, false, ""};
    // The second entry pairs an empty text with a negative level and length, so signs must survive
    // and neither number can be derived from the text.
    step.log = {{2, "one", 3}, {-1, "", -5}};
    step.notes = {"a", "b"};
    step.hint = "hint";
    return step;
}

TEST(StepWire, AStepComesBackAsItWent) {
    SecretBytes stream;
    encodeStep(fullStep(), &stream);
    size_t offset = 0;
    WireRecord record;
    ASSERT_EQ(nextRecord(stream.data(), stream.size(), &offset, &record), WireParse::kRecord);
    // The stream holds a single record, so reading it must move the offset exactly to the end.
    EXPECT_EQ(offset, stream.size());
    Step back;
    ASSERT_TRUE(decodeStep(record, &back));
    Step sent = fullStep();
    EXPECT_EQ(back.operation, sent.operation);
    EXPECT_EQ(back.what, sent.what);
    EXPECT_EQ(back.kind, sent.kind);
    EXPECT_EQ(back.failed, sent.failed);
    EXPECT_EQ(back.code, sent.code);
    EXPECT_EQ(back.hasErrorText, sent.hasErrorText);
    EXPECT_EQ(back.errorText, sent.errorText);
    EXPECT_EQ(back.errorTextLength, sent.errorTextLength);
    EXPECT_EQ(back.major, sent.major);
    EXPECT_EQ(back.minorWritten, sent.minorWritten);
    EXPECT_EQ(back.minor, sent.minor);
    EXPECT_EQ(back.majorText.text, "major");
    EXPECT_EQ(back.minorText.displayMajor, 0x00010000u);
    EXPECT_FALSE(back.minorText.delivered);
    // Fatal on a mismatch, because the checks below index both entries.
    ASSERT_EQ(back.log.size(), 2u);
    EXPECT_EQ(back.log[1].level, -1);
    EXPECT_EQ(back.log[1].length, -5);
    EXPECT_EQ(back.log[0].text, "one");
    EXPECT_EQ(back.notes, sent.notes);
    EXPECT_EQ(back.hint, sent.hint);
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
        // Only the first record is asked for, so a cut inside the done record still finds the step
        // whole, while a shorter one must not be mistaken for damage. Size 0, an empty stream, is
        // covered too.
        EXPECT_NE(parse, WireParse::kCorrupt) << size;
    }
    // Every single byte changed: decoding may fail, but stays within the record.
    for (size_t at = 0; at < bytes.size(); ++at) {
        std::string changed = bytes;
        // Flipping all eight bits guarantees a different byte, such as 0x00 to 0xff or 0x01 to
        // 0xfe.
        changed[at] = static_cast<char>(changed[at] ^ 0xff);
        size_t offset = 0;
        WireRecord record;
        const auto *data = reinterpret_cast<const unsigned char *>(changed.data());
        // A changed length can make the next record start in the middle of old data, so the loop
        // follows the offset until the parser reports something other than a record.
        while (nextRecord(data, changed.size(), &offset, &record) == WireParse::kRecord) {
            Step step;
            uint32_t major = 0;
            (void)decodeStep(record, &step);
            (void)decodeDone(record, &major);
            // Equality is allowed: a record that ends the stream has its end one past the last
            // byte.
            EXPECT_LE(record.payload + record.size, data + changed.size());
        }
    }
    const unsigned char unknownTag[] = {0, 0, 0, 0, 0};
    size_t offset = 0;
    WireRecord record;
    EXPECT_EQ(nextRecord(unknownTag, sizeof unknownTag, &offset, &record), WireParse::kCorrupt);
    const unsigned char hugeLength[] = {2, 0xff, 0xff, 0xff, 0xff};
    // The offset is carried over from the previous check, so this one also relies on a corrupt
    // record leaving it at 0. A length of 0xffffffff must be refused outright rather than treated
    // as a record still arriving.
    EXPECT_EQ(nextRecord(hugeLength, sizeof hugeLength, &offset, &record), WireParse::kCorrupt);
}

// A flag is written as 0 or 1; a record with any other value there was written by someone else,
// and reading it as "true" would give a step that encodes differently from its record.
TEST(StepWire, AFlagOtherThanZeroOrOneIsACorruptStep) {
    Step sent = fullStep();
    SecretBytes stream;
    encodeStep(sent, &stream);
    // Skips the header and two strings, each behind a 4-byte length: 4 + 20 + 4 + 10 puts the kind
    // 38 bytes into the payload, and the failed flag at 42.
    const size_t kindFlag = kWireHeaderSize + 4 + sent.operation.size() + 4 + sent.what.size();
    const size_t failedFlag = kindFlag + 4;
    // 0x100 has a zero low byte, so a decoder that looked at one byte only would accept it as
    // false.
    const struct {
        size_t at;
        uint32_t value;
        bool decodes;
    } cases[] = {{kindFlag, 1, true},   {kindFlag, 0, true},        {kindFlag, 2, false},
                 {failedFlag, 1, true}, {failedFlag, 0x100, false}, {kindFlag, 0xffffffffu, false}};
    for (const auto &c : cases) {
        std::string bytes(stream.chars(), stream.size());
        for (int i = 0; i < 4; ++i) {
            // Low byte first, as the wire has it: 0x100 is stored as 00 01 00 00.
            bytes[c.at + static_cast<size_t>(i)] = static_cast<char>(c.value >> (8 * i));
        }
        // Built by hand so that the verdict comes from decodeStep alone. The payload points into
        // bytes, which has to stay alive and unchanged until the decode is done.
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
            // The last piece is cut to what remains: with 10 bytes left and pieces of 7, the calls
            // get 7 and then 3.
            size_t size = stream.size() - at < piece ? stream.size() - at : piece;
            feedRecords(&assembly, stream.data() + at, size);
        }
        EXPECT_TRUE(report.connectionDone) << piece;
        EXPECT_FALSE(report.reportCorrupt) << piece;
        EXPECT_EQ(report.currentCall, "GenerateInitialCredential");
        ASSERT_EQ(report.steps.size(), 1u);
        EXPECT_EQ(report.token.size(), 3u);
        ASSERT_EQ(report.faults.size(), 1u) << "nothing after the last record counts";
        // The escape byte sent must come back as the four visible characters \x1b, with quotes
        // around the whole text.
        EXPECT_EQ(report.faults[0], "\"a fault \\x1b[2J\"");
        ASSERT_EQ(report.otherModules.size(), 1u);
        EXPECT_EQ(report.finalMajor, 0u);
    }
}

TEST(ReportAssembly, ASecondTokenIsACorruptReport) {
    SecretBytes stream;
    const unsigned char token[] = {1};
    encodeBytes(WireTag::kToken, token, sizeof token, &stream);
    // The same token again, byte for byte: the repetition itself is the error, not a difference in
    // content.
    encodeBytes(WireTag::kToken, token, sizeof token, &stream);
    RunReport report;
    ReportAssembly assembly;
    assembly.report = &report;
    feedRecords(&assembly, stream.data(), stream.size());
    EXPECT_TRUE(report.reportCorrupt);
}

}  // namespace
