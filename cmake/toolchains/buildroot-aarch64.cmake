# buildroot-aarch64.cmake - Linux arm64 with bullseye's aarch64 cross compilers in the build root
# (scripts/buildroot/bin/ runs each inside it), for release.sh's buildroot_run; what is built runs under
# qemu-aarch64 with this machine's arm64 C library, which is newer than the one it needs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QELVUX_BUILDROOT_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/buildroot-common.cmake)
set(CMAKE_INSTALL_LIBDIR lib/aarch64-linux-gnu CACHE PATH "Object code libraries")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
