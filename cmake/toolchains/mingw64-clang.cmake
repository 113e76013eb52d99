# mingw64-clang.cmake - cross-builds 64-bit Windows binaries with clang and lld against
# MinGW-w64's headers, C runtime, libstdc++ and libgcc, with CodeView debug information in a PDB
# beside each image; runs them under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QELVUX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${QELVUX_MINGW_TRIPLET})
set(CMAKE_CXX_COMPILER_TARGET ${QELVUX_MINGW_TRIPLET})
set(CMAKE_RC_COMPILER ${QELVUX_MINGW_TRIPLET}-windres)
# The image checks read headers with binutils' objdump; the release strips with LLVM's tools,
# which keep lld's debug directory in place.
set(CMAKE_OBJDUMP ${QELVUX_MINGW_TRIPLET}-objdump CACHE FILEPATH "PE image dumper")
set(CMAKE_OBJCOPY llvm-objcopy-14 CACHE FILEPATH "PE object copier")
set(CMAKE_STRIP llvm-strip-14 CACHE FILEPATH "PE stripper")
set(QELVUX_PDBUTIL llvm-pdbutil-14 CACHE FILEPATH "PDB reader")

# clang 14 takes MinGW's GCC folder only when its name is a bare version, and Debian's is
# "12-posix": its libstdc++ headers and its libraries are named here. These are the system's own
# paths, so the PDBs name no folder of the build.
set(qelvux_mingw_gcc /usr/lib/gcc/${QELVUX_MINGW_TRIPLET}/12-posix)
if(NOT EXISTS ${qelvux_mingw_gcc}/include/c++)
  message(FATAL_ERROR "${qelvux_mingw_gcc} is missing: install g++-mingw-w64-x86-64-posix")
endif()
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    ${qelvux_mingw_gcc}/include/c++ ${qelvux_mingw_gcc}/include/c++/${QELVUX_MINGW_TRIPLET}
    ${qelvux_mingw_gcc}/include/c++/backward)

set(CMAKE_FIND_ROOT_PATH /usr/${QELVUX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# lld, with the winpthread that MinGW's libstdc++ is built on; executables carry libstdc++,
# libgcc and winpthread inside, so they run without MinGW's DLLs beside them.
set(qelvux_link "-fuse-ld=lld -pthread -B${qelvux_mingw_gcc} -L${qelvux_mingw_gcc}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${qelvux_link} -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${qelvux_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${qelvux_link}")
unset(qelvux_link)
unset(qelvux_mingw_gcc)
# The images import GetTickCount64, which Windows has since 6.0 (Vista): their headers say so.
set(qelvux_windows_version
    "-Wl,--major-os-version,6,--minor-os-version,0,--major-subsystem-version,6,--minor-subsystem-version,0")
foreach(kind IN ITEMS EXE SHARED MODULE)
  string(APPEND CMAKE_${kind}_LINKER_FLAGS_INIT " ${qelvux_windows_version}")
endforeach()

# Every executable that CTest starts goes through Wine, in a prefix of the build's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh ${CMAKE_BINARY_DIR}/wine-prefix)
