# toolchain-aarch64-linux-gnu.cmake - cross-builds 64-bit Arm Linux binaries with Debian's
# aarch64-linux-gnu gcc and runs them under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QELVUX_CROSS_TRIPLET aarch64-linux-gnu)

# Return addresses signed (PAC) and indirect branches landing only on marked entries (BTI), as
# the x86-64 build gets CET. qemu-aarch64 emulates a CPU with both, so the suite runs with them
# enforced.
set(CMAKE_C_FLAGS_INIT "-mbranch-protection=standard")
set(CMAKE_CXX_FLAGS_INIT "-mbranch-protection=standard")

include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-cross.cmake)
