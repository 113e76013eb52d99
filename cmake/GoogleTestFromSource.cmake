# GoogleTestFromSource.cmake - GoogleTest built with the build's own toolchain from the sources
# Debian's googletest package installs, for cross builds, whose sysroot has no GoogleTest of its
# own. Nothing is downloaded. Defines the GTest:: targets find_package(GTest) would.
set(QELVUX_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${QELVUX_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${QELVUX_GOOGLETEST_SOURCE_DIR} "
                      "(install the googletest package)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${QELVUX_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL
                 SYSTEM)
foreach(library IN ITEMS gtest gtest_main)
  if(NOT TARGET GTest::${library})
    add_library(GTest::${library} ALIAS ${library})
  endif()
endforeach()
