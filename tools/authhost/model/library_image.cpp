// SPDX-License-Identifier: Apache-2.0
// library_image.cpp - every offset read is checked against the file's size: the file is
// untrusted and the reader must not be the first thing it breaks.
#include "model/library_image.h"

#include <stdint.h>

namespace qelvux::authhost {
namespace {

constexpr uint16_t kElfShared = 3;
constexpr uint32_t kElfProgramNote = 4;
constexpr uint32_t kElfSectionNote = 7;
constexpr char kVersionNoteOwner[] = "QELVUX";
constexpr uint32_t kVersionNoteType = 1;
constexpr size_t kMaxVersionMark = 128;

#if defined(_WIN32)
constexpr bool kHostIsElf = false;
#else
constexpr bool kHostIsElf = true;
#endif
#if defined(__x86_64__) || defined(_M_X64)
constexpr uint16_t kHostElfMachine = 62;
constexpr uint16_t kHostPeMachine = 0x8664;
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr uint16_t kHostElfMachine = 183;
constexpr uint16_t kHostPeMachine = 0xaa64;
#elif defined(__s390x__)
constexpr uint16_t kHostElfMachine = 22;
constexpr uint16_t kHostPeMachine = 0;
#else
constexpr uint16_t kHostElfMachine = 0;
constexpr uint16_t kHostPeMachine = 0;
#endif
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool kHostBigEndian = true;
#else
constexpr bool kHostBigEndian = false;
#endif

struct Bytes {
    const unsigned char *data;
    size_t size;
    bool bigEndian = false;

    bool has(uint64_t offset, uint64_t count) const {
        return offset <= size && count <= size - offset;
    }
    uint64_t word(uint64_t offset, int width) const {
        if (!has(offset, static_cast<uint64_t>(width))) {
            return 0;
        }
        uint64_t value = 0;
        for (int i = 0; i < width; ++i) {
            int shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
            value |= static_cast<uint64_t>(data[offset + static_cast<uint64_t>(i)]) << shift;
        }
        return value;
    }
};

struct MachineName {
    uint64_t machine;
    const char *name;
};

constexpr MachineName kElfMachines[] = {
    {3, "Intel 80386"}, {8, "MIPS"},    {20, "PowerPC"},  {21, "PowerPC64"}, {22, "IBM S/390"},
    {40, "ARM"},        {62, "x86-64"}, {183, "AArch64"}, {243, "RISC-V"},
};
constexpr MachineName kPeMachines[] = {
    {0x14c, "x86"},
    {0x8664, "x86-64"},
    {0xaa64, "ARM64"},
    {0x1c4, "ARM"},
};

template <size_t N>
const char *machineName(const MachineName (&table)[N], uint64_t machine) {
    for (const MachineName &row : table) {
        if (row.machine == machine) {
            return row.name;
        }
    }
    return nullptr;
}

std::string machineText(const char *name, uint64_t machine) {
    return name != nullptr ? name : "machine " + std::to_string(machine);
}

// The descriptor of a QELVUX version note in [offset, offset + size), if there is one.
bool findVersionNote(const Bytes &file, uint64_t offset, uint64_t size, uint64_t align,
                     std::string *mark) {
    if (!file.has(offset, size)) {
        return false;
    }
    align = align == 8 ? 8 : 4;
    uint64_t at = offset;
    uint64_t end = offset + size;
    while (end - at >= 12) {
        uint64_t nameSize = file.word(at, 4);
        uint64_t descSize = file.word(at + 4, 4);
        uint64_t type = file.word(at + 8, 4);
        uint64_t name = at + 12;
        uint64_t desc = name + ((nameSize + align - 1) & ~(align - 1));
        uint64_t next = desc + ((descSize + align - 1) & ~(align - 1));
        if (nameSize > end - name || desc > end || descSize > end - desc || next > end ||
            next <= at) {
            return false;
        }
        if (type == kVersionNoteType && nameSize == sizeof kVersionNoteOwner &&
            std::string(reinterpret_cast<const char *>(file.data + name), nameSize) ==
                std::string(kVersionNoteOwner, sizeof kVersionNoteOwner)) {
            std::string text;
            for (uint64_t i = 0; i < descSize && file.data[desc + i] != 0; ++i) {
                unsigned char c = file.data[desc + i];
                if (c < 0x20 || c > 0x7e || text.size() >= kMaxVersionMark) {
                    return false;
                }
                text += static_cast<char>(c);
            }
            *mark = text;
            return !text.empty();
        }
        at = next;
    }
    return false;
}

// Where a table of ELF headers is and where a note's place is in one of its entries, for one
// class: offsets in the file header and in an entry.
struct NoteHeaders {
    uint64_t table, entrySize, count;  // the table's offset, its entries' size and their count
    uint64_t entryBytes;               // the least an entry of this class holds
    uint64_t type, noteType;           // where an entry's type is, and a note's type
    uint64_t offset, size, align;      // where the entry's file offset, size and alignment are
    int width;                         // of the table's offset and of offset, size and align
};

constexpr NoteHeaders kPrograms64 = {32, 54, 56, 56, 0, kElfProgramNote, 8, 32, 48, 8};
constexpr NoteHeaders kPrograms32 = {28, 42, 44, 32, 0, kElfProgramNote, 4, 16, 28, 4};
constexpr NoteHeaders kSections64 = {40, 58, 60, 64, 4, kElfSectionNote, 24, 32, 48, 8};
constexpr NoteHeaders kSections32 = {32, 46, 48, 40, 4, kElfSectionNote, 16, 20, 32, 4};

bool findVersionNoteIn(const Bytes &file, const NoteHeaders &headers, std::string *mark) {
    uint64_t table = file.word(headers.table, headers.width);
    uint64_t entrySize = file.word(headers.entrySize, 2);
    uint64_t count = file.word(headers.count, 2);
    for (uint64_t i = 0; i < count && entrySize > 0; ++i) {
        uint64_t entry = table + i * entrySize;
        if (!file.has(entry, headers.entryBytes) ||
            file.word(entry + headers.type, 4) != headers.noteType) {
            continue;
        }
        if (findVersionNote(file, file.word(entry + headers.offset, headers.width),
                            file.word(entry + headers.size, headers.width),
                            file.word(entry + headers.align, headers.width), mark)) {
            return true;
        }
    }
    return false;
}

// The program headers first: a stripped library has no section headers.
void readElfVersion(const Bytes &file, bool is64, LibraryImage *image) {
    image->hasVersionMark =
        findVersionNoteIn(file, is64 ? kPrograms64 : kPrograms32, &image->versionMark) ||
        findVersionNoteIn(file, is64 ? kSections64 : kSections32, &image->versionMark);
}

LibraryImage inspectElf(const Bytes &raw) {
    LibraryImage image;
    unsigned char elfClass = raw.data[4];
    unsigned char order = raw.data[5];
    if ((elfClass != 1 && elfClass != 2) || (order != 1 && order != 2)) {
        image.description = "a damaged ELF file";
        image.problem = "its ELF header names no valid class or byte order";
        return image;
    }
    Bytes file = raw;
    file.bigEndian = order == 2;
    bool is64 = elfClass == 2;
    uint64_t type = file.word(16, 2);
    uint64_t machine = file.word(18, 2);
    std::string kind = type == kElfShared ? "shared object"
                       : type == 2        ? "executable"
                       : type == 1        ? "relocatable object"
                                          : "file of type " + std::to_string(type);
    image.description = std::string("ELF ") + (is64 ? "64" : "32") + "-bit " +
                        (file.bigEndian ? "MSB " : "LSB ") + kind + ", " +
                        machineText(machineName(kElfMachines, machine), machine);
    if (!kHostIsElf) {
        image.problem = "this authhost loads Windows DLLs";
    } else if (type != kElfShared) {
        image.problem = "not a shared library";
    } else if (!is64 || machine != kHostElfMachine || file.bigEndian != kHostBigEndian) {
        image.problem = "this authhost runs on " + expectedLibraryDescription();
    } else {
        image.loadableHere = true;
    }
    readElfVersion(file, is64, &image);
    return image;
}

LibraryImage inspectPe(const Bytes &file) {
    LibraryImage image;
    uint64_t header = file.word(0x3c, 4);
    if (!file.has(header, 26) || file.word(header, 4) != 0x00004550) {
        image.description = "an MS-DOS program";
        image.problem = "it has no PE header";
        return image;
    }
    uint64_t machine = file.word(header + 4, 2);
    uint64_t characteristics = file.word(header + 22, 2);
    uint64_t magic = file.word(header + 24, 2);
    bool isDll = (characteristics & 0x2000) != 0;
    image.description = std::string(magic == 0x20b ? "PE32+" : "PE32") + " " +
                        (isDll ? "DLL" : "executable") + ", " +
                        machineText(machineName(kPeMachines, machine), machine);
    if (kHostIsElf) {
        image.problem = "a Windows library; this authhost loads ELF shared objects";
    } else if (!isDll) {
        image.problem = "not a DLL";
    } else if (magic != 0x20b || machine != kHostPeMachine) {
        image.problem = "this authhost runs on " + expectedLibraryDescription();
    } else {
        image.loadableHere = true;
    }
    return image;
}

}  // namespace

std::string expectedLibraryDescription() {
    if (!kHostIsElf) {
        return "PE32+ DLL, " +
               machineText(machineName(kPeMachines, kHostPeMachine), kHostPeMachine);
    }
    return std::string("ELF 64-bit ") + (kHostBigEndian ? "MSB" : "LSB") + " shared object, " +
           machineText(machineName(kElfMachines, kHostElfMachine), kHostElfMachine);
}

LibraryImage inspectLibraryImage(const unsigned char *bytes, size_t size) {
    Bytes file{bytes, size};
    if (size >= 16 && bytes[0] == 0x7f && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F') {
        return inspectElf(file);
    }
    if (size >= 0x40 && bytes[0] == 'M' && bytes[1] == 'Z') {
        return inspectPe(file);
    }
    LibraryImage image;
    image.description = size == 0 ? "an empty file" : "not a library";
    image.problem = std::string("it is not ") +
                    (kHostIsElf ? "an ELF shared object" : "a Windows DLL") +
                    " (no such header at its start)";
    return image;
}

}  // namespace qelvux::authhost
