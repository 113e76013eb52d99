# mingw64.cmake - cross-builds 64-bit Windows binaries with MinGW-w64 and runs them
# under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QELVUX_MINGW_TRIPLET x86_64-w64-mingw32)
# The posix thread model: the host-side code uses std::mutex and std::thread.
set(CMAKE_C_COMPILER ${QELVUX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QELVUX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QELVUX_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${QELVUX_MINGW_TRIPLET}-objdump CACHE FILEPATH "PE image dumper")
set(CMAKE_OBJCOPY ${QELVUX_MINGW_TRIPLET}-objcopy CACHE FILEPATH "PE object copier")
set(CMAKE_STRIP ${QELVUX_MINGW_TRIPLET}-strip CACHE FILEPATH "PE stripper")

set(CMAKE_FIND_ROOT_PATH /usr/${QELVUX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Executables carry libstdc++, libgcc and winpthread inside, so they run without MinGW's DLLs
# beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# The images import GetTickCount64, which Windows has since 6.0 (Vista): their headers say so,
# rather than the linker's default of 4.0 and subsystem 5.2.
set(qelvux_windows_version
    "-Wl,--major-os-version,6,--minor-os-version,0,--major-subsystem-version,6,--minor-subsystem-version,0")
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " ${qelvux_windows_version}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${qelvux_windows_version}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${qelvux_windows_version}")

# Every executable that CTest starts goes through Wine, in a prefix of the build's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh ${CMAKE_BINARY_DIR}/wine-prefix)
