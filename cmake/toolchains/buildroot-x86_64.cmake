# buildroot-x86_64.cmake - Linux x86-64 with the compilers and binutils of the bullseye build
# root (scripts/buildroot/bin/ runs each inside it), for release.sh's buildroot_run.
set(QELVUX_BUILDROOT_TRIPLET x86_64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/buildroot-common.cmake)
