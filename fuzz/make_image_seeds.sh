#!/usr/bin/env bash
# make_image_seeds.sh [WINDOWS_BUILD] - writes the committed seeds of image_fuzzer into
# fuzz/image_seeds: small libraries of other machines made by real toolchains (their headers
# are what the fuzzer starts from) and, given a build of the windows preset, its plug-in DLL
# stripped as it ships. The libraries of this build (the plug-in, the broken ones) are seeds too,
# copied by the fuzz build itself. Needs aarch64 and s390x gcc, clang-14 with lld, and MinGW's
# strip for the DLL; the seeds do not change with the project's code, so CI never runs this.
set -euo pipefail
cd "$(dirname "$0")"
out=$PWD/image_seeds
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >note.S <<'NOTE'
.pushsection .note.qelvux.version, "a", %note
  .balign 4
  .long 7
  .long 2f - 1f
  .long 1
  .asciz "QELVUX"
  .balign 4
1:
  .asciz "1.0.0-other-machine"
2:
  .balign 4
  .popsection
.section .note.GNU-stack,"",%progbits
NOTE
echo 'int answer(void) { return 42; }' >answer.c
cat >dll.c <<'DLL'
int __stdcall DllMainCRTStartup(void *module, unsigned reason, void *reserved) {
    (void)module;
    (void)reason;
    (void)reserved;
    return 1;
}
__declspec(dllexport) int answer(void) { return 42; }
DLL
echo 'int mainCRTStartup(void) { return 0; }' >exe.c

small=(-O2 -Wl,--build-id=none -Wl,-z,max-page-size=4096 -s)
mkdir -p "$out"
aarch64-linux-gnu-gcc -shared -nostdlib "${small[@]}" -o "$out/elf64-aarch64.so" answer.c note.S
s390x-linux-gnu-gcc -shared -nostdlib "${small[@]}" -o "$out/elf64-s390x-msb.so" answer.c note.S
clang-14 --target=i386-linux-gnu -fuse-ld=lld -shared -nostdlib "${small[@]}" \
  -o "$out/elf32-i386.so" answer.c note.S
# An object file has no program headers: its note is found through its sections alone.
gcc -c -O2 -o answer.o answer.c
gcc -c -o note.o note.S
ld -r -o "$out/elf64-x86-64-object.o" answer.o note.o
strip --strip-debug "$out/elf64-x86-64-object.o"

clang-14 --target=aarch64-w64-windows-gnu -c -O2 -o dll-arm64.o dll.c
ld.lld -m arm64pe -shared --entry=DllMainCRTStartup -s -o "$out/pe32plus-arm64.dll" dll-arm64.o
clang-14 --target=i686-w64-windows-gnu -c -O2 -o dll-x86.o dll.c
ld.lld -m i386pe -shared --entry=DllMainCRTStartup@12 -s -o "$out/pe32-x86.dll" dll-x86.o
clang-14 --target=x86_64-w64-windows-gnu -c -O2 -o exe.o exe.c
ld.lld -m i386pep --entry=mainCRTStartup -s -o "$out/pe32plus-x86-64.exe" exe.o

if [ $# -ge 1 ]; then
  x86_64-w64-mingw32-strip -o "$out/plugin-windows-x86-64.dll" "$1/bin/QELVUXAUTH64.dll"
fi
ls -l "$out"
