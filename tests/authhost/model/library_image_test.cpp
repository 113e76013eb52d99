// SPDX-License-Identifier: Apache-2.0
// library_image_test.cpp - what a file's own header says it is, and the version mark in its
// notes, read from images made here byte by byte (both classes, both byte orders, notes in a
// segment or only in a section, headers that lie about their sizes) and from real files the
// build made with this machine's compiler and linker.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "model/library_image.h"

namespace {

using qelvux::authhost::expectedLibraryDescription;
using qelvux::authhost::inspectLibraryImage;
using qelvux::authhost::LibraryImage;

#if defined(__x86_64__)
constexpr uint16_t kHostMachine = 62;
#elif defined(__aarch64__)
constexpr uint16_t kHostMachine = 183;
#elif defined(__s390x__)
constexpr uint16_t kHostMachine = 22;
#endif
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool kHostBigEndian = true;
#else
constexpr bool kHostBigEndian = false;
#endif

struct Writer {
    std::string bytes;
    bool bigEndian = false;

    void put(size_t at, uint64_t value, int width) {
        if (bytes.size() < at + static_cast<size_t>(width)) {
            bytes.resize(at + static_cast<size_t>(width), '\0');
        }
        for (int i = 0; i < width; ++i) {
            int shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
            bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> shift) & 0xff);
        }
    }
    void text(size_t at, const std::string &value) {
        if (bytes.size() < at + value.size()) {
            bytes.resize(at + value.size(), '\0');
        }
        bytes.replace(at, value.size(), value);
    }
};

// One note: owner, type and descriptor, each part padded to align.
std::string note(const std::string &owner, uint32_t type, const std::string &desc, bool bigEndian,
                 size_t align = 4) {
    Writer w;
    w.bigEndian = bigEndian;
    w.put(0, owner.size() + 1, 4);
    w.put(4, desc.size(), 4);
    w.put(8, type, 4);
    w.text(12, owner);
    size_t at = 12 + ((owner.size() + 1 + align - 1) / align) * align;
    w.text(at, desc);
    w.bytes.resize(at + ((desc.size() + align - 1) / align) * align, '\0');
    return w.bytes;
}

std::string versionNote(const std::string &version, bool bigEndian, size_t align = 4) {
    return note("QELVUX", 1, version + std::string(1, '\0'), bigEndian, align);
}

struct Elf {
    bool is64 = true;
    bool bigEndian = kHostBigEndian;
    uint16_t type = 3;
    uint16_t machine = kHostMachine;
    std::string notes;
    bool inSegment = true;  // else only in a section
    uint64_t align = 4;
    // Every byte the reader should not look at is 0xa5, not zero: a field read one byte too wide
    // or at the wrong offset then reads garbage.
    bool filled = false;
};

// A header, one program header or one section header for the notes, and the notes at 0x200.
std::string makeElf(const Elf &elf) {
    Writer w;
    w.bigEndian = elf.bigEndian;
    if (elf.filled) {
        w.bytes.assign(0x200, '\xa5');
    }
    w.text(0,
           "\x7f"
           "ELF");
    w.put(4, elf.is64 ? 2 : 1, 1);
    w.put(5, elf.bigEndian ? 2 : 1, 1);
    w.put(6, 1, 1);
    w.put(16, elf.type, 2);
    w.put(18, elf.machine, 2);
    const size_t notes = 0x200;
    const size_t table = 0x100;
    if (elf.is64) {
        w.put(elf.inSegment ? 32 : 40, table, 8);
        w.put(elf.inSegment ? 54 : 58, elf.inSegment ? 56 : 64, 2);
        w.put(elf.inSegment ? 56 : 60, 1, 2);
        if (elf.inSegment) {
            w.put(table, 4, 4);
            w.put(table + 8, notes, 8);
            w.put(table + 32, elf.notes.size(), 8);
            w.put(table + 48, elf.align, 8);
        } else {
            w.put(table + 4, 7, 4);
            w.put(table + 24, notes, 8);
            w.put(table + 32, elf.notes.size(), 8);
            w.put(table + 48, elf.align, 8);
        }
    } else {
        w.put(elf.inSegment ? 28 : 32, table, 4);
        w.put(elf.inSegment ? 42 : 46, elf.inSegment ? 32 : 40, 2);
        w.put(elf.inSegment ? 44 : 48, 1, 2);
        if (elf.inSegment) {
            w.put(table, 4, 4);
            w.put(table + 4, notes, 4);
            w.put(table + 16, elf.notes.size(), 4);
            w.put(table + 28, elf.align, 4);
        } else {
            w.put(table + 4, 7, 4);
            w.put(table + 16, notes, 4);
            w.put(table + 20, elf.notes.size(), 4);
            w.put(table + 32, elf.align, 4);
        }
    }
    w.text(notes, elf.notes);
    w.bytes.resize(notes + elf.notes.size() + 16, '\0');
    return w.bytes;
}

LibraryImage inspect(const std::string &bytes) {
    return inspectLibraryImage(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

TEST(LibraryImage, TheVersionMarkIsFoundWhereverTheNotesAre) {
    struct Row {
        const char *name;
        Elf elf;
    };
    Elf plain;
    plain.notes = versionNote("1.2.3+git20261224.abcdef0", plain.bigEndian);
    Elf sectionOnly = plain;
    sectionOnly.inSegment = false;
    Elf afterOthers = plain;
    // Eight-byte alignment, as the build's property note has, and another owner's note first.
    afterOthers.align = 8;
    afterOthers.notes = note("GNU", 5, std::string(16, '\x01'), plain.bigEndian, 8) +
                        note("QELVUX-0", 1, std::string(9, '\x01'), plain.bigEndian, 8) +
                        versionNote("1.2.3+git20261224.abcdef0", plain.bigEndian, 8);
    // Sizes that are not a multiple of four before the mark: the padding is skipped, not the
    // size rounded down.
    Elf afterOddSizes = plain;
    afterOddSizes.notes = note("GO", 3, std::string(5, '\x02'), plain.bigEndian) +
                          note("QELV", 1, std::string(1, '\x04'), plain.bigEndian) +
                          note("GNU", 4, std::string(6, '\x03'), plain.bigEndian) +
                          versionNote("1.2.3+git20261224.abcdef0", plain.bigEndian);
    Elf otherOrder = plain;
    otherOrder.bigEndian = !plain.bigEndian;
    otherOrder.notes = versionNote("1.2.3+git20261224.abcdef0", otherOrder.bigEndian);
    Elf thirtyTwo = plain;
    thirtyTwo.is64 = false;
    thirtyTwo.machine = 3;
    Elf thirtyTwoSectionOnly = thirtyTwo;
    thirtyTwoSectionOnly.inSegment = false;
    // Notes are padded to four bytes unless the table says eight: other alignments are read as
    // four, as readers of notes do.
    Elf alignedNone = plain;
    alignedNone.align = 0;
    Elf alignedOne = sectionOnly;
    alignedOne.align = 1;
    Elf alignedSixteen = plain;
    alignedSixteen.align = 16;
    // Eight-byte padding read from a section header and from the 32-bit tables too.
    Elf afterOthersSectionOnly = afterOthers;
    afterOthersSectionOnly.inSegment = false;
    Elf afterOthersThirtyTwo = afterOthers;
    afterOthersThirtyTwo.is64 = false;
    Elf afterOthersThirtyTwoSectionOnly = afterOthersSectionOnly;
    afterOthersThirtyTwoSectionOnly.is64 = false;
    // An alignment is its whole field: eight in the low bytes only is not eight.
    Elf eightLowSegment = afterOddSizes;
    eightLowSegment.align = 0x0100000000000008u;
    Elf eightLowSection = eightLowSegment;
    eightLowSection.inSegment = false;
    Elf eightLowThirtyTwo = afterOddSizes;
    eightLowThirtyTwo.is64 = false;
    eightLowThirtyTwo.align = 0x01000008u;
    Elf eightLowThirtyTwoSection = eightLowThirtyTwo;
    eightLowThirtyTwoSection.inSegment = false;
    const Row rows[] = {{"plain", plain},
                        {"section_only", sectionOnly},
                        {"after_another_note", afterOthers},
                        {"after_notes_of_odd_sizes", afterOddSizes},
                        {"after_another_note_section_only", afterOthersSectionOnly},
                        {"after_another_note_32", afterOthersThirtyTwo},
                        {"after_another_note_32_section_only", afterOthersThirtyTwoSectionOnly},
                        {"eight_in_the_low_bytes", eightLowSegment},
                        {"eight_in_the_low_bytes_section", eightLowSection},
                        {"eight_in_the_low_bytes_32", eightLowThirtyTwo},
                        {"eight_in_the_low_bytes_32_section", eightLowThirtyTwoSection},
                        {"other_byte_order", otherOrder},
                        {"thirty_two_bit", thirtyTwo},
                        {"thirty_two_bit_section_only", thirtyTwoSectionOnly},
                        {"aligned_0", alignedNone},
                        {"aligned_1", alignedOne},
                        {"aligned_16", alignedSixteen}};
    for (const Row &row : rows) {
        for (bool filled : {false, true}) {
            Elf elf = row.elf;
            elf.filled = filled;
            LibraryImage image = inspect(makeElf(elf));
            EXPECT_TRUE(image.hasVersionMark) << row.name << (filled ? ", filled" : "");
            EXPECT_EQ(image.versionMark, "1.2.3+git20261224.abcdef0")
                << row.name << (filled ? ", filled" : "");
        }
    }
}

TEST(LibraryImage, NoOtherNoteCountsAsTheVersionMark) {
    const bool order = kHostBigEndian;
    const std::string rows[] = {
        note("QELVUY", 1, std::string("1.0.0\0", 6), order),
        note("QELVUX", 2, std::string("1.0.0\0", 6), order),
        note("QELVU", 1, std::string("1.0.0\0", 6), order),
        versionNote("", order),
        versionNote("1.0.0\x1b[2J", order),
        versionNote("1.0.0\x1f", order),
        versionNote("1.0.0\x7f", order),
        versionNote(std::string(129, '1'), order),
        std::string(),
    };
    for (const std::string &notes : rows) {
        Elf elf;
        elf.notes = notes;
        LibraryImage image = inspect(makeElf(elf));
        EXPECT_FALSE(image.hasVersionMark) << image.versionMark;
#if !defined(_WIN32)
        EXPECT_TRUE(image.loadableHere) << image.problem;
#endif
    }
    Elf longest;
    longest.notes = versionNote(std::string(128, '1'), order);
    EXPECT_EQ(inspect(makeElf(longest)).versionMark, std::string(128, '1'));
    // Printable ASCII is the space up to the tilde, both ends included.
    Elf edges;
    edges.notes = versionNote("1.0 beta~1", order);
    EXPECT_EQ(inspect(makeElf(edges)).versionMark, "1.0 beta~1");
}

// A descriptor without its terminating zero ends at its size, not at the next zero in the file.
TEST(LibraryImage, TheMarkEndsWithItsDescriptor) {
    for (bool inSegment : {true, false}) {
        Elf elf;
        elf.inSegment = inSegment;
        elf.notes = note("QELVUX", 1, "1.2.3-rc", elf.bigEndian);
        ASSERT_EQ(elf.notes.size(), 28u);
        std::string bytes = makeElf(elf);
        bytes[0x200 + elf.notes.size()] = 'X';
        EXPECT_EQ(inspect(bytes).versionMark, "1.2.3-rc") << inSegment;
    }
}

// Only the entries a header counts are read: a note table beyond the count is not the file's.
TEST(LibraryImage, NoTableEntryPastItsCountIsRead) {
    struct Row {
        const char *name;
        bool is64;
        bool inSegment;
        size_t count;  // offset of the entry count, set to zero
        size_t next;   // offset of the header field after it, set to one
    } const rows[] = {
        {"program headers, 64-bit", true, true, 56, 58},
        {"section headers, 64-bit", true, false, 60, 62},
        {"program headers, 32-bit", false, true, 44, 46},
        {"section headers, 32-bit", false, false, 48, 50},
    };
    for (const Row &row : rows) {
        Elf elf;
        elf.is64 = row.is64;
        elf.inSegment = row.inSegment;
        elf.notes = versionNote("1.0.0", elf.bigEndian);
        Writer w;
        w.bigEndian = elf.bigEndian;
        w.bytes = makeElf(elf);
        ASSERT_TRUE(inspect(w.bytes).hasVersionMark) << row.name;
        w.put(row.count, 0, 2);
        w.put(row.next, 1, 2);
        EXPECT_FALSE(inspect(w.bytes).hasVersionMark) << row.name;
    }
}

// The note's entry after empty ones in its table: found when the count reaches it, not when it
// stops one short, at the stride the header gives even when that is wider than an entry, and
// with more entries than one byte counts.
TEST(LibraryImage, EntriesAreCountedAndSteppedAsTheHeaderSays) {
    struct Row {
        const char *name;
        bool is64;
        bool inSegment;
        size_t tableOffset;  // e_phoff or e_shoff
        size_t entrySize;    // e_phentsize or e_shentsize; the count follows it
    } const rows[] = {
        {"program headers, 64-bit", true, true, 32, 54},
        {"section headers, 64-bit", true, false, 40, 58},
        {"program headers, 32-bit", false, true, 28, 42},
        {"section headers, 32-bit", false, false, 32, 46},
    };
    for (const Row &row : rows) {
        Elf elf;
        elf.is64 = row.is64;
        elf.inSegment = row.inSegment;
        elf.notes = versionNote("1.0.0", elf.bigEndian);
        const size_t entry = row.is64 ? (row.inSegment ? 56 : 64) : (row.inSegment ? 32 : 40);
        for (size_t stride : {entry, entry + 0x100}) {
            for (size_t index : {size_t{1}, size_t{0x100}}) {
                Writer w;
                w.bigEndian = elf.bigEndian;
                w.bytes = makeElf(elf);
                // A new table at the end: entries of zeros, then the note's entry.
                const size_t table = w.bytes.size();
                w.bytes += std::string(stride * index, '\0') + w.bytes.substr(0x100, entry);
                w.put(row.tableOffset, table, row.is64 ? 8 : 4);
                w.put(row.entrySize, stride, 2);
                w.put(row.entrySize + 2, index, 2);
                EXPECT_FALSE(inspect(w.bytes).hasVersionMark)
                    << row.name << ", stride " << stride << ", index " << index;
                w.put(row.entrySize + 2, index + 1, 2);
                EXPECT_EQ(inspect(w.bytes).versionMark, "1.0.0")
                    << row.name << ", stride " << stride << ", index " << index;
            }
        }
    }
}

// A table whose last entry ends where the file ends is read whole.
TEST(LibraryImage, ATableThatEndsTheFileIsRead) {
    struct Row {
        const char *name;
        bool is64;
        bool inSegment;
        size_t entrySize;
        size_t tableOffset;  // e_phoff or e_shoff
    } const rows[] = {
        {"program headers, 64-bit", true, true, 56, 32},
        {"section headers, 64-bit", true, false, 64, 40},
        {"program headers, 32-bit", false, true, 32, 28},
        {"section headers, 32-bit", false, false, 40, 32},
    };
    for (const Row &row : rows) {
        Elf elf;
        elf.is64 = row.is64;
        elf.inSegment = row.inSegment;
        elf.notes = versionNote("1.0.0", elf.bigEndian);
        Writer w;
        w.bigEndian = elf.bigEndian;
        w.bytes = makeElf(elf);
        const size_t moved = w.bytes.size();
        w.bytes += w.bytes.substr(0x100, row.entrySize);
        w.put(row.tableOffset, moved, row.is64 ? 8 : 4);
        LibraryImage image = inspect(w.bytes);
        EXPECT_EQ(image.versionMark, "1.0.0") << row.name;
        // One byte short of the entry, it is not read.
        w.bytes.pop_back();
        EXPECT_FALSE(inspect(w.bytes).hasVersionMark) << row.name;
    }
}

// Each offset and size is its whole field: with its top byte set it points outside the file,
// whatever its low bytes say; a type with its top byte set is another type.
TEST(LibraryImage, AnOffsetOrSizeIsItsWholeField) {
    struct Layout {
        const char *name;
        bool is64;
        bool inSegment;
        size_t tableOffset;  // e_phoff or e_shoff
        size_t noteOffset;   // p_offset or sh_offset, from the entry
        size_t noteSize;     // p_filesz or sh_size, from the entry
    } const layouts[] = {
        {"program headers, 64-bit", true, true, 32, 8, 32},
        {"section headers, 64-bit", true, false, 40, 24, 32},
        {"program headers, 32-bit", false, true, 28, 4, 16},
        {"section headers, 32-bit", false, false, 32, 16, 20},
    };
    for (const Layout &layout : layouts) {
        Elf elf;
        elf.is64 = layout.is64;
        elf.inSegment = layout.inSegment;
        elf.notes = versionNote("1.0.0", elf.bigEndian);
        const int wide = layout.is64 ? 8 : 4;
        const struct {
            const char *name;
            size_t at;
            uint64_t value;
            int width;
        } fields[] = {
            {"table offset", layout.tableOffset, 0x100, wide},
            {"note offset", 0x100 + layout.noteOffset, 0x200, wide},
            {"note size", 0x100 + layout.noteSize, elf.notes.size(), wide},
            {"type", 0x100 + (layout.inSegment ? 0u : 4u), layout.inSegment ? 4u : 7u, 4},
        };
        for (const auto &field : fields) {
            const uint64_t top = uint64_t{1} << (8 * field.width - 8);
            Writer w;
            w.bigEndian = elf.bigEndian;
            w.bytes = makeElf(elf);
            w.put(field.at, field.value, field.width);
            ASSERT_TRUE(inspect(w.bytes).hasVersionMark) << layout.name << ", " << field.name;
            w.put(field.at, field.value | top, field.width);
            EXPECT_FALSE(inspect(w.bytes).hasVersionMark) << layout.name << ", " << field.name;
        }
    }
}

// Sizes and offsets that point outside the file or wrap around are read as no note at all.
TEST(LibraryImage, HeadersThatLieAboutTheirSizesAreReadSafely) {
    Elf elf;
    elf.notes = versionNote("1.0.0", elf.bigEndian);
    std::string good = makeElf(elf);
    Writer w;
    w.bigEndian = elf.bigEndian;
    const struct {
        const char *name;
        size_t at;
        uint64_t value;
        int width;
    } rows[] = {
        {"program table past the end", 32, 0xfffffffffffff000u, 8},
        {"notes past the end", 0x100 + 8, 0x7fffffffffffffffu, 8},
        {"notes longer than the file", 0x100 + 32, 0x10000, 8},
        {"owner longer than the notes", 0x200, 0xffffffffu, 4},
        {"descriptor longer than the notes", 0x204, 0xfffffff0u, 4},
    };
    for (const auto &row : rows) {
        w.bytes = good;
        w.put(row.at, row.value, row.width);
        LibraryImage image = inspect(w.bytes);
        EXPECT_FALSE(image.hasVersionMark) << row.name;
    }
    for (size_t size = 0; size < good.size(); size += 7) {
        LibraryImage image = inspect(good.substr(0, size));
        EXPECT_FALSE(image.hasVersionMark && size < 0x200 + 12) << size;
    }
}

#if defined(QELVUX_IMAGE_FIXTURES)
std::string readFixture(const std::string &name) {
    std::string path = std::string(QELVUX_IMAGE_FIXTURES) + "/" + name;
    std::string bytes;
    FILE *file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return bytes;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, got);
    }
    fclose(file);
    return bytes;
}
#endif

// Files a linker wrote, not images made to match the reader: each header field is read at the
// offset its class puts it, a note is found through the sections when no segment holds it (an
// object has no program headers at all), and each kind of file is named for what it is.
TEST(LibraryImage, RealFilesOfEachKindAreReadForWhatTheyAre) {
#if !defined(QELVUX_IMAGE_FIXTURES)
    GTEST_SKIP() << "this build makes no real files: they need GNU tools for x86-64 ELF and PE";
#else
    const std::string here = "this authhost runs on " + expectedLibraryDescription();
    const std::string notLibrary = "not a shared library";
    const std::string windows = "a Windows library; this authhost loads ELF shared objects";
    const std::string mark = "7.6.5+fixture";
    struct Row {
        const char *file;
        const char *description;
        bool loadable;
        std::string problem;
        std::string versionMark;  // empty: none
    };
    const Row rows[] = {
        {"library64.so", "ELF 64-bit LSB shared object, x86-64", true, "", mark},
        {"library64_sections_only.so", "ELF 64-bit LSB shared object, x86-64", true, "", mark},
        {"object64.o", "ELF 64-bit LSB relocatable object, x86-64", false, notLibrary, mark},
        {"program64", "ELF 64-bit LSB executable, x86-64", false, notLibrary, mark},
        {"library32.so", "ELF 32-bit LSB shared object, Intel 80386", false, here, mark},
        {"library32_sections_only.so", "ELF 32-bit LSB shared object, Intel 80386", false, here,
         mark},
        {"object32.o", "ELF 32-bit LSB relocatable object, Intel 80386", false, notLibrary, mark},
        {"library64.dll", "PE32+ DLL, x86-64", false, windows, ""},
        {"program64.exe", "PE32+ executable, x86-64", false, windows, ""},
        {"library32.dll", "PE32 DLL, x86", false, windows, ""},
        {"program32.exe", "PE32 executable, x86", false, windows, ""},
    };
    for (const Row &row : rows) {
        std::string bytes = readFixture(row.file);
        ASSERT_FALSE(bytes.empty()) << row.file;
        LibraryImage image = inspect(bytes);
        EXPECT_EQ(image.description, row.description) << row.file;
        EXPECT_EQ(image.loadableHere, row.loadable) << row.file;
        EXPECT_EQ(image.problem, row.problem) << row.file;
        EXPECT_EQ(image.hasVersionMark, !row.versionMark.empty()) << row.file;
        EXPECT_EQ(image.versionMark, row.versionMark) << row.file;
    }
#endif
}

// A library whose header counts no section headers, as some strip tools leave it: the note is
// then found through the program headers alone.
TEST(LibraryImage, RealLibrariesWithoutSectionHeadersStillShowTheirMark) {
#if !defined(QELVUX_IMAGE_FIXTURES)
    GTEST_SKIP() << "this build makes no real files: they need GNU tools for x86-64 ELF and PE";
#else
    // The libraries whose note is in no segment show then that it is the sections that find it.
    const struct {
        const char *file;
        bool is64;
        const char *versionMark;
    } rows[] = {{"library64.so", true, "7.6.5+fixture"},
                {"library32.so", false, "7.6.5+fixture"},
                {"library64_sections_only.so", true, ""},
                {"library32_sections_only.so", false, ""}};
    for (const auto &row : rows) {
        Writer w;
        w.bytes = readFixture(row.file);
        ASSERT_GT(w.bytes.size(), 64u) << row.file;
        w.put(row.is64 ? 60 : 48, 0, 2);  // e_shnum; e_shoff still points at the old table
        LibraryImage image = inspect(w.bytes);
        EXPECT_EQ(image.hasVersionMark, row.versionMark[0] != '\0') << row.file;
        EXPECT_EQ(image.versionMark, row.versionMark) << row.file;
    }
    // Without either table nothing is found.
    Writer w;
    w.bytes = readFixture("library64.so");
    ASSERT_GT(w.bytes.size(), 64u);
    w.put(40, 0, 8);
    w.put(56, 0, 2);  // e_phnum
    w.put(60, 0, 2);
    EXPECT_FALSE(inspect(w.bytes).hasVersionMark);
#endif
}

#if !defined(_WIN32)
// Where the host is an ELF system: what it can load and what it cannot.
TEST(LibraryImage, WhatTheFileIsIsNamed) {
    Elf host;
    Elf foreign;
    foreign.machine = kHostMachine == 183 ? 62 : 183;
    Elf executable;
    executable.type = 2;
    Elf relocatable;
    relocatable.type = 1;
    Elf thirtyTwo;
    thirtyTwo.is64 = false;
    thirtyTwo.machine = 3;
    Elf otherOrder;
    otherOrder.bigEndian = !kHostBigEndian;
    Elf unknownMachine;
    unknownMachine.machine = 4321;
    std::string damaged = makeElf(host);
    damaged[4] = 3;
    struct Row {
        const char *name;
        std::string bytes;
        bool loadable;
        std::string description;
        std::string problem;
    };
    const std::string here = "this authhost runs on " + expectedLibraryDescription();
    const std::string hostElf = std::string("ELF 64-bit ") + (kHostBigEndian ? "MSB " : "LSB ");
    const std::string hostMachine =
        expectedLibraryDescription().substr(expectedLibraryDescription().find(", "));
    std::string damagedOrder = makeElf(host);
    damagedOrder[5] = 0;
    const std::string noClass = "its ELF header names no valid class or byte order";
    const Row rows[] = {
        {"host", makeElf(host), true, expectedLibraryDescription(), ""},
        {"foreign", makeElf(foreign), false,
         std::string("ELF 64-bit ") + (kHostBigEndian ? "MSB" : "LSB") + " shared object, " +
             (kHostMachine == 183 ? "x86-64" : "AArch64"),
         here},
        {"executable", makeElf(executable), false, hostElf + "executable" + hostMachine,
         "not a shared library"},
        {"relocatable", makeElf(relocatable), false, hostElf + "relocatable object" + hostMachine,
         "not a shared library"},
        // Nothing but the identification: every later field reads as zero.
        {"identification_only", makeElf(host).substr(0, 16), false,
         hostElf + "file of type 0, machine 0", "not a shared library"},
        {"thirty_two", makeElf(thirtyTwo), false,
         std::string("ELF 32-bit ") + (kHostBigEndian ? "MSB" : "LSB") +
             " shared object, Intel 80386",
         here},
        {"other_order", makeElf(otherOrder), false, "", here},
        {"unknown_machine", makeElf(unknownMachine), false, "", here},
        {"damaged", damaged, false, "a damaged ELF file", noClass},
        {"damaged_order", damagedOrder, false, "a damaged ELF file", noClass},
        {"empty", "", false, "an empty file", ""},
        {"text", "#!/bin/sh\necho not a library\n", false, "not a library", ""},
    };
    for (const Row &row : rows) {
        LibraryImage image = inspect(row.bytes);
        EXPECT_EQ(image.loadableHere, row.loadable) << row.name;
        EXPECT_EQ(image.problem.empty(), row.loadable) << row.name << ": " << image.problem;
        if (!row.description.empty()) {
            EXPECT_EQ(image.description, row.description) << row.name;
        }
        if (!row.problem.empty()) {
            EXPECT_EQ(image.problem, row.problem) << row.name;
        }
    }
    EXPECT_NE(inspect(makeElf(executable)).description.find(" executable, "), std::string::npos);
    EXPECT_NE(inspect(makeElf(unknownMachine)).description.find("machine 4321"), std::string::npos);
}

#endif

std::string makePe(uint16_t machine, uint16_t characteristics, uint16_t magic) {
    Writer w;
    w.text(0, "MZ");
    w.put(0x3c, 0x80, 4);
    w.text(0x80, std::string("PE\0\0", 4));
    w.put(0x84, machine, 2);
    w.put(0x96, characteristics, 2);
    w.put(0x98, magic, 2);
    w.bytes.resize(0x200, '\0');
    return w.bytes;
}

TEST(LibraryImage, WindowsFilesAreNamedForWhatTheyAre) {
    const std::string here = "this authhost runs on " + expectedLibraryDescription();
    struct Row {
        const char *name;
        std::string bytes;
        const char *description;
        std::string windowsProblem;  // empty: a Windows authhost loads it
    } const rows[] = {
        {"dll64", makePe(0x8664, 0x2022, 0x20b), "PE32+ DLL, x86-64", ""},
        {"dll32", makePe(0x14c, 0x2102, 0x10b), "PE32 DLL, x86", here},
        {"pe32_dll_x64", makePe(0x8664, 0x2022, 0x10b), "PE32 DLL, x86-64", here},
        {"arm64_dll", makePe(0xaa64, 0x2022, 0x20b), "PE32+ DLL, ARM64", here},
        {"exe", makePe(0x8664, 0x0022, 0x20b), "PE32+ executable, x86-64", "not a DLL"},
        // Every flag but the DLL's set, relocations stripped among them.
        {"exe_all_flags", makePe(0x8664, 0xdfff, 0x20b), "PE32+ executable, x86-64", "not a DLL"},
        {"unknown", makePe(0x1234, 0x2022, 0x20b), "PE32+ DLL, machine 4660", here},
    };
    for (const Row &row : rows) {
        LibraryImage image = inspect(row.bytes);
        EXPECT_EQ(image.description, row.description) << row.name;
#if defined(_WIN32)
        EXPECT_EQ(image.loadableHere, row.windowsProblem.empty()) << row.name;
        EXPECT_EQ(image.problem, row.windowsProblem) << row.name;
#else
        EXPECT_FALSE(image.loadableHere) << row.name;
        EXPECT_EQ(image.problem, "a Windows library; this authhost loads ELF shared objects")
            << row.name;
#endif
    }
#if defined(_WIN32)
    Elf elf;
    elf.machine = 62;
    EXPECT_EQ(inspect(makeElf(elf)).problem, "this authhost loads Windows DLLs");
    EXPECT_EQ(expectedLibraryDescription(), "PE32+ DLL, x86-64");
#endif
    std::string dos = makePe(0x8664, 0x2022, 0x20b);
    dos[0x80] = 'X';
    EXPECT_EQ(inspect(dos).description, "an MS-DOS program");
    EXPECT_EQ(inspect(dos).problem, "it has no PE header");
    // The signature is all four bytes, and the header is read only when its 26 bytes are there.
    std::string otherSignature = makePe(0x8664, 0x2022, 0x20b);
    otherSignature[0x83] = 'X';
    EXPECT_EQ(inspect(otherSignature).description, "an MS-DOS program");
    const std::string pe = makePe(0x8664, 0x2022, 0x20b);
    EXPECT_EQ(inspect(pe.substr(0, 0x80 + 26)).description, "PE32+ DLL, x86-64");
    EXPECT_EQ(inspect(pe.substr(0, 0x80 + 25)).description, "an MS-DOS program");
    // The PE header's offset is all four bytes of its field.
    std::string farHeader = makePe(0x8664, 0x2022, 0x20b);
    farHeader[0x3f] = 1;
    EXPECT_EQ(inspect(farHeader).description, "an MS-DOS program");
    // Just too short for the PE header's pointer.
    EXPECT_EQ(inspect(dos.substr(0, 0x3f)).description, "not a library");
    EXPECT_EQ(inspect(dos.substr(0, 0x40)).description, "an MS-DOS program");
}

TEST(LibraryImage, EachKnownMachineIsNamed) {
    const struct {
        uint16_t machine;
        const char *name;
    } elfRows[] = {{3, "Intel 80386"}, {8, "MIPS"},       {20, "PowerPC"}, {21, "PowerPC64"},
                   {22, "IBM S/390"},  {40, "ARM"},       {62, "x86-64"},  {183, "AArch64"},
                   {243, "RISC-V"},    {23, "machine 23"}};
    for (const auto &row : elfRows) {
        Elf elf;
        elf.bigEndian = false;
        elf.machine = row.machine;
        EXPECT_EQ(inspect(makeElf(elf)).description,
                  std::string("ELF 64-bit LSB shared object, ") + row.name);
    }
    const struct {
        uint16_t machine;
        const char *name;
    } peRows[] = {{0x14c, "x86"},
                  {0x8664, "x86-64"},
                  {0xaa64, "ARM64"},
                  {0x1c4, "ARM"},
                  {0x1c0, "machine 448"}};
    for (const auto &row : peRows) {
        EXPECT_EQ(inspect(makePe(row.machine, 0x2022, 0x20b)).description,
                  std::string("PE32+ DLL, ") + row.name);
    }
}

}  // namespace
