// SPDX-License-Identifier: Apache-2.0
// import_redirect_windows.cpp - walks a loaded image's import directory and rewrites one entry of
// its import address table.
#include "import_redirect_windows.h"

#include <stdint.h>
#include <string.h>

namespace qelvux::test::import_redirect {
namespace {

// Replaces one function pointer in a module already mapped into the process. Every structure is
// reached by adding a relative virtual address to the module base: the headers lead to the import
// directory, the directory to the descriptor of the wanted DLL, and that descriptor to two
// parallel thunk arrays. The first matching name decides which address is overwritten. The 64-bit
// header and thunk layouts are used throughout.
template <typename T>
T *at(HMODULE module, DWORD rva) {
    return reinterpret_cast<T *>(reinterpret_cast<unsigned char *>(module) + rva);
}

const IMAGE_IMPORT_DESCRIPTOR *importsFrom(HMODULE module, const char *dll) {
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(module);
    const auto *nt = at<const IMAGE_NT_HEADERS64>(module, static_cast<DWORD>(dos->e_lfanew));
    const IMAGE_DATA_DIRECTORY &directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) {
        return nullptr;
    }
    // The directory is walked without a count: the descriptor with a zero Name ends it.
    for (const auto *entry = at<const IMAGE_IMPORT_DESCRIPTOR>(module, directory.VirtualAddress);
         entry->Name != 0; ++entry) {
        if (_stricmp(at<const char>(module, entry->Name), dll) == 0) {
            return entry;
        }
    }
    return nullptr;
}

}  // namespace

bool redirect(HMODULE module, const char *dll, const char *function, void *replacement) {
    const IMAGE_IMPORT_DESCRIPTOR *entry = importsFrom(module, dll);
    // The names live in the lookup table; the address table beside it holds the bound addresses.
    if (entry == nullptr || entry->OriginalFirstThunk == 0) {
        return false;
    }
    const auto *names = at<const IMAGE_THUNK_DATA64>(module, entry->OriginalFirstThunk);
    auto *addresses = at<IMAGE_THUNK_DATA64>(module, entry->FirstThunk);
    // Both pointers advance on each pass, skipped entries included, because a name and its address
    // share the same index.
    for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
        // An ordinal import carries a number instead of the address of a name, so it must not be
        // followed.
        if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) {
            continue;
        }
        const auto *byName =
            at<const IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(names->u1.AddressOfData));
        if (strcmp(reinterpret_cast<const char *>(byName->Name), function) != 0) {
            continue;
        }
        DWORD previous = 0;
        // The page may be read-only once the loader has bound the imports, and a plain write would
        // then fault.
        if (!VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, PAGE_READWRITE,
                            &previous)) {
            return false;
        }
        addresses->u1.Function = reinterpret_cast<uintptr_t>(replacement);
        // previous is also the output here because VirtualProtect fails without a valid place for
        // the old protection.
        VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, previous, &previous);
        return true;
    }
    return false;
}

}  // namespace qelvux::test::import_redirect
