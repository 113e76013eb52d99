# s390x-linux-gnu.cmake - cross-builds 64-bit big-endian IBM Z Linux binaries with
# Debian's s390x-linux-gnu gcc and runs them under qemu-s390x: the one big-endian host, where
# the token writer stores its words as they are.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(QELVUX_CROSS_TRIPLET s390x-linux-gnu)

include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
