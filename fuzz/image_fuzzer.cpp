// SPDX-License-Identifier: Apache-2.0
// image_fuzzer.cpp - the libFuzzer target for what authhost reads of a plug-in file before any
// loader sees it: the ELF or PE header, the ELF program and section headers and the version
// note. Each input is one whole file, in a block of exactly its size. What the reader says is
// checked against the bytes themselves: a verdict of "loadable" against the header, and a
// version mark against a note in the file that holds it.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "fuzz_check.h"
#include "model/library_image.h"

namespace {

using qelvux::authhost::expectedLibraryDescription;
using qelvux::authhost::inspectLibraryImage;
using qelvux::authhost::LibraryImage;

constexpr size_t kMaxVersionMark = 128;
constexpr char kOwner[] = "QELVUX";  // with its NUL, 7 bytes
constexpr size_t kOwnerSize = sizeof kOwner;
constexpr size_t kNoteHeader = 12;
constexpr size_t kDescAt = kNoteHeader + 8;  // the owner padded to 4 or 8 bytes: 8 either way

// The header's byte order here, and where the low and high bytes of its type (at 16) lie in it.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr uint8_t kHostElfOrder = 2;
constexpr size_t kTypeLow = 17;
constexpr size_t kTypeHigh = 16;
#else
constexpr uint8_t kHostElfOrder = 1;
constexpr size_t kTypeLow = 16;
constexpr size_t kTypeHigh = 17;
#endif

bool printableAscii(const std::string &text) {
    for (char c : text) {
        if (c < 0x20 || c > 0x7e) {
            return false;
        }
    }
    return true;
}

uint32_t word(const uint8_t *bytes, bool bigEndian) {
    if (bigEndian) {
        return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 |
               uint32_t{bytes[3]};
    }
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

bool isElf(const uint8_t *data, size_t size) {
    return size >= 16 && memcmp(data,
                                "\x7f"
                                "ELF",
                                4) == 0;
}

// Whether the file holds a version note whose descriptor is mark, then a NUL or its end.
bool fileHoldsMark(const uint8_t *data, size_t size, const std::string &mark) {
    bool bigEndian = data[5] == 2;
    for (size_t owner = kNoteHeader; owner + kOwnerSize <= size; ++owner) {
        if (memcmp(data + owner, kOwner, kOwnerSize) != 0) {
            continue;
        }
        const uint8_t *note = data + owner - kNoteHeader;
        uint32_t descSize = word(note + 4, bigEndian);
        size_t desc = owner - kNoteHeader + kDescAt;
        if (word(note, bigEndian) != kOwnerSize || word(note + 8, bigEndian) != 1 ||
            descSize < mark.size() || desc > size || size - desc < mark.size() ||
            memcmp(data + desc, mark.data(), mark.size()) != 0) {
            continue;
        }
        if (descSize == mark.size() ||
            (size - desc > mark.size() && data[desc + mark.size()] == 0)) {
            return true;
        }
    }
    return false;
}

void checkImage(const uint8_t *data, size_t size) {
    LibraryImage image = inspectLibraryImage(data, size);
    FUZZ_CHECK(!image.description.empty() && printableAscii(image.description),
               "every file is described, in printable ASCII");
    FUZZ_CHECK(printableAscii(image.problem), "the problem is printable ASCII");
    FUZZ_CHECK(image.loadableHere == image.problem.empty(),
               "a problem is named exactly when the file cannot be loaded here");

    FUZZ_CHECK(image.hasVersionMark == !image.versionMark.empty(),
               "a version mark is claimed exactly when there is one");
    FUZZ_CHECK(printableAscii(image.versionMark), "the version mark is printable ASCII");
    FUZZ_CHECK(image.versionMark.size() <= kMaxVersionMark, "the version mark is short");

    bool elf = isElf(data, size);
    if (image.hasVersionMark) {
        FUZZ_CHECK(elf, "only an ELF file has a version mark");
        FUZZ_CHECK(fileHoldsMark(data, size, image.versionMark),
                   "the version mark is the descriptor of a QELVUX note in the file");
    }
    if (image.loadableHere) {
        FUZZ_CHECK(image.description == expectedLibraryDescription(),
                   "a loadable file is what this platform loads");
#if !defined(_WIN32)
        FUZZ_CHECK(elf && data[4] == 2 && data[5] == kHostElfOrder && data[kTypeLow] == 3 &&
                       data[kTypeHigh] == 0,
                   "a loadable file's header says: ELF, 64-bit, this byte order, shared object");
#endif
    }
    if (elf && (data[4] < 1 || data[4] > 2 || data[5] < 1 || data[5] > 2)) {
        FUZZ_CHECK(image.description == "a damaged ELF file" && !image.hasVersionMark,
                   "an ELF header without a valid class or byte order is read no further");
    }
    if (image.description.rfind("PE32", 0) == 0) {
        size_t header = size >= 0x40 ? word(data + 0x3c, false) : size;
        FUZZ_CHECK(size >= 0x40 && data[0] == 'M' && data[1] == 'Z' && header <= size &&
                       size - header >= 26 && memcmp(data + header, "PE\0\0", 4) == 0,
                   "a file described as PE has an MZ header pointing at a PE header");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    checkImage(data, size);
    return 0;
}
