# QelvuxInstall.cmake - what an installation holds besides the binaries: the host interface for
# host developers, the manuals, the licence and, for the Debian package, its copyright file and
# changelog.
install(FILES ${PROJECT_SOURCE_DIR}/include/host_interface.h
        DESTINATION ${QELVUX_INSTALL_INCLUDEDIR} COMPONENT header)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${QELVUX_INSTALL_DOCDIR} COMPONENT docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${QELVUX_INSTALL_DOCDIR}/docs
        COMPONENT docs FILES_MATCHING PATTERN "*.md" PATTERN "*.svg")
install(FILES ${PROJECT_SOURCE_DIR}/docs/valgrind-threads.supp DESTINATION ${QELVUX_INSTALL_DOCDIR} COMPONENT docs)

if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${QELVUX_INSTALL_DOCDIR}
          COMPONENT docs)
  # The Debian changelog names the version too: it must be the project's.
  file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_head LIMIT_COUNT 1)
  if(NOT changelog_head MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog starts with '${changelog_head}', not version "
                        "${PROJECT_VERSION}: add its entry")
  endif()
  set(changelog ${PROJECT_BINARY_DIR}/changelog)
  add_custom_command(OUTPUT ${changelog}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${changelog}
    COMMAND ${QELVUX_GZIP} -9nf ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    VERBATIM)
  add_custom_target(qelvux_changelog ALL DEPENDS ${changelog}.gz)
  install(FILES ${changelog}.gz DESTINATION ${QELVUX_INSTALL_DOCDIR} COMPONENT docs)
  set(QELVUX_LINTIAN_TARGET_OVERRIDES "")
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    # An unused override is a warning of its own, so this one is for the target that needs it.
    set(QELVUX_LINTIAN_TARGET_OVERRIDES
        "# Not in any text: g++ writes \"3 closing zero bytes\" with overlapping 8-byte stores,
# which strings read as one word with a doubled s.
spelling-error-in-binary clossing closing [usr/${QELVUX_INSTALL_PLUGINDIR}/authhost]
")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/lintian-overrides.in
                 ${PROJECT_BINARY_DIR}/lintian-overrides @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${PROJECT_NAME}
          COMPONENT docs)
endif()
