# QelvuxInstall.cmake - what an installation holds besides the binaries: the host interface for
# host developers, the manuals, the licence and, for the Debian package, its copyright file and
# changelog.
install(FILES ${PROJECT_SOURCE_DIR}/include/host_interface.h
        DESTINATION ${QELVUX_INSTALL_INCLUDEDIR} COMPONENT header)
# THIRD-PARTY-NOTICES: the licences of the runtime libraries linked into the binaries.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NEWS
              ${PROJECT_SOURCE_DIR}/SECURITY.md ${PROJECT_SOURCE_DIR}/packaging/THIRD-PARTY-NOTICES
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
  # A build of another commit than the release's gets an entry of its own on top, so that the
  # changelog, like the package, says which commit it is.
  file(READ ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_text)
  if(NOT QELVUX_VERSION_TEXT STREQUAL PROJECT_VERSION)
    # The release entry's maintainer, and its date unless the build has a date of its own, so
    # that the entry does not move from one configure to the next.
    string(REGEX MATCH "\n -- ([^\n]*>)  ([^\n]+)" trailer "${changelog_text}")
    set(maintainer "${CMAKE_MATCH_1}")
    set(entry_date "${CMAKE_MATCH_2}")
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
      string(TIMESTAMP entry_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    endif()
    set(changelog_text "${PROJECT_NAME} (${QELVUX_VERSION_TEXT}) UNRELEASED; urgency=medium

  * A build of commit ${QELVUX_COMMIT},
    not a release.

 -- ${maintainer}  ${entry_date}

${changelog_text}")
  endif()
  set(changelog ${PROJECT_BINARY_DIR}/changelog)
  file(CONFIGURE OUTPUT ${changelog}.source CONTENT "${changelog_text}" @ONLY)
  add_custom_command(OUTPUT ${changelog}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${changelog}.source ${changelog}
    COMMAND ${QELVUX_GZIP} -9nf ${changelog}
    DEPENDS ${changelog}.source
    VERBATIM)
  add_custom_target(qelvux_changelog ALL DEPENDS ${changelog}.gz)
  install(FILES ${changelog}.gz DESTINATION ${QELVUX_INSTALL_DOCDIR} COMPONENT docs)
  set(QELVUX_LINTIAN_TARGET_OVERRIDES "")
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    # An unused override is a warning of its own, so this one is for the target and compiler
    # that need it (the release's g++ 10 does not merge those stores).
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
