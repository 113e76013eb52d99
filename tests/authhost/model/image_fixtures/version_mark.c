// SPDX-License-Identifier: Apache-2.0
// version_mark.c - the smallest file that carries a version mark the way the plug-in does: one
// function, another owner's note and then the QELVUX note. Built for 32 and 64 bits, as a
// library, an executable and an object file, and as Windows DLLs and programs.
// QELVUX_NOTE_FLAGS "" keeps the version note out of every segment: it is then found only
// through the section headers.
#ifndef QELVUX_NOTE_FLAGS
#define QELVUX_NOTE_FLAGS "a"
#endif

__asm__(
    ".pushsection .note.fixture.other, \"a\", %note\n"
    "  .balign 4\n"
    "  .long 6\n"
    "  .long 4\n"
    "  .long 1\n"
    "  .asciz \"QELVUY\"\n"
    "  .balign 4\n"
    "  .asciz \"bad\"\n"
    "  .popsection\n"
    ".pushsection .note.qelvux.version, \"" QELVUX_NOTE_FLAGS
    "\", %note\n"
    "  .balign 4\n"
    "  .long 7\n"
    "  .long 2f - 1f\n"
    "  .long 1\n"
    "  .asciz \"QELVUX\"\n"
    "  .balign 4\n"
    "1:\n"
    "  .asciz \"7.6.5+fixture\"\n"
    "2:\n"
    "  .balign 4\n"
    "  .popsection\n");

int fixture_entry(void) {
    return 1;
}
