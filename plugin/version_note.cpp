// SPDX-License-Identifier: Apache-2.0
// version_note.cpp - the library's version as an ELF note: section .note.qelvux.version, owner
// "QELVUX", type 1, "<version> (commit <commit>)" with its NUL as the descriptor, so that a
// release build names its commit too. It is allocated, so strip keeps it; readelf -n and strings
// show it; it defines no symbol, so the exports stay two.
#ifndef QELVUX_VERSION_NOTE
#error "QELVUX_VERSION_NOTE comes from the build"
#endif

// %note, not @note: '@' starts a comment in some targets' assembler syntax.
asm(".pushsection .note.qelvux.version, \"a\", %note\n"
    "  .balign 4\n"
    "  .long 7\n"        // the owner's size, with its NUL
    "  .long 2f - 1f\n"  // the descriptor's size, with its NUL
    "  .long 1\n"        // the type: version text
    "  .asciz \"QELVUX\"\n"
    "  .balign 4\n"
    "1:\n"
    "  .asciz \"" QELVUX_VERSION_NOTE
    "\"\n"
    "2:\n"
    "  .balign 4\n"
    "  .popsection\n");
