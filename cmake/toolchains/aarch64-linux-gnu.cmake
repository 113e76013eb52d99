# aarch64-linux-gnu.cmake - cross-builds 64-bit Arm Linux binaries with Debian's
# aarch64-linux-gnu gcc and runs them under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QELVUX_CROSS_TRIPLET aarch64-linux-gnu)

include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
