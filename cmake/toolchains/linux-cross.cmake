# linux-cross.cmake - the part the Linux cross toolchains share: Debian's cross gcc for
# QELVUX_CROSS_TRIPLET, its sysroot, and qemu-user to run what is built. Included by the
# toolchain file of each target after it sets CMAKE_SYSTEM_PROCESSOR and QELVUX_CROSS_TRIPLET.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${QELVUX_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QELVUX_CROSS_TRIPLET}-g++)
# Debian's multiarch folder, which GNUInstallDirs picks only for native builds.
set(CMAKE_INSTALL_LIBDIR lib/${QELVUX_CROSS_TRIPLET} CACHE PATH "Object code libraries")

set(CMAKE_FIND_ROOT_PATH /usr/${QELVUX_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable that CTest starts, and every one a test starts in turn, runs under qemu-user
# with the target's C library from the cross sysroot.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR} -L /usr/${QELVUX_CROSS_TRIPLET})
