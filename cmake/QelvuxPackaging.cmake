# QelvuxPackaging.cmake - the release packages, made by cpack from the install rules: a .deb and
# a .tar.gz on Linux, a .zip on Windows. ./scripts/release.sh drives it; the debug symbols go in
# archives of their own (the debug component), not in these.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x64)
else()
  set(CPACK_GENERATOR DEB TGZ)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
endif()
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
# The version text names the commit of a build that is not the release's own.
set(CPACK_PACKAGE_VERSION ${QELVUX_VERSION_TEXT})
set(CPACK_PACKAGE_VENDOR "The QELVUXauth authors")
set(CPACK_PACKAGE_CONTACT "QELVUXauth maintainers <maintainers@qelvuxauth.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "client authentication plug-in for the database client")
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${QELVUX_VERSION_TEXT}-${CPACK_SYSTEM_NAME})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
# Binaries are stripped as they are built, their debug symbols kept apart.
set(CPACK_STRIP_FILES OFF)

# ---- Debian ----
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_CROSSCOMPILING)
  # dpkg-shlibdeps knows only this machine's architecture. A release links nothing but the C
  # library, built against Debian 11's, and no arm64 C library is older than 2.17; the release
  # check compares this with the newest GLIBC_ version the shipped binaries need.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.17)")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
else()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
endif()
# cpack puts the summary line first itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "QELVUXAUTH64.so is loaded by the database client to authenticate a connection
with the QELVUXauth mechanism: it turns a user ID and password, an access token
or an API key into one authentication token. It does no networking, no
cryptography and reads no configuration.
.
The package also holds authhost, a host that needs no database, for trying,
debugging and scripting the plug-in, and the C header of the host interface.
.
Built from commit ${QELVUX_COMMIT}.")

include(CPack)
