# QelvuxVersion.cmake - the version text every binary and package carries, and the commit it was
# built from. The release's own commit (tagged v<version>) is plain <version>; any other commit
# is <version>+git<count>.<YYYYMMDD>.<abbreviated commit>, count being the number of commits in
# its history: dpkg and rpm sort it after the release and after every snapshot of its ancestors,
# so two builds of different commits never pass for the same version and a newer one is never a
# downgrade. scripts/release-version.sh makes the same text for the release scripts.
#
# Where it comes from, first match: QELVUX_VERSION_TEXT and QELVUX_COMMIT given on the command
# line; the source-stamp file that ./scripts/release.sh puts in its export and in the source
# archive; git, for a checkout (read when configuring); else the bare version of an unknown
# commit.
set(stamp ${PROJECT_SOURCE_DIR}/source-stamp)
if(DEFINED QELVUX_VERSION_TEXT AND DEFINED QELVUX_COMMIT)
  # As given.
elseif(EXISTS ${stamp})
  file(STRINGS ${stamp} stamp_lines REGEX "^(version|commit)=")
  foreach(line IN LISTS stamp_lines)
    if(line MATCHES "^version=(.+)$")
      set(QELVUX_VERSION_TEXT ${CMAKE_MATCH_1})
    elseif(line MATCHES "^commit=([0-9a-f]+)$")
      set(QELVUX_COMMIT ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${stamp})
else()
  find_package(Git QUIET)
  if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE git_status
                    OUTPUT_VARIABLE QELVUX_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE commit_count OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC
                            ${GIT_EXECUTABLE} log -1 --format=%cd --date=format-local:%Y%m%d
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE commit_day OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} tag --points-at HEAD
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE commit_tags OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT git_status EQUAL 0 OR NOT QELVUX_COMMIT MATCHES "^[0-9a-f]+$")
    set(QELVUX_COMMIT unknown)
    set(QELVUX_VERSION_TEXT ${PROJECT_VERSION})
  else()
    string(REPLACE "\n" ";" commit_tags "${commit_tags}")
    if("v${PROJECT_VERSION}" IN_LIST commit_tags)
      set(QELVUX_VERSION_TEXT ${PROJECT_VERSION})
    else()
      string(SUBSTRING ${QELVUX_COMMIT} 0 7 short_commit)
      set(QELVUX_VERSION_TEXT ${PROJECT_VERSION}+git${commit_count}.${commit_day}.${short_commit})
    endif()
  endif()
endif()
# It goes into C strings, an assembler string, file names and the Debian version field.
if(NOT QELVUX_VERSION_TEXT MATCHES "^${PROJECT_VERSION}(\\+git[0-9]+\\.[0-9]+\\.[0-9a-f]+)?$")
  message(FATAL_ERROR "version '${QELVUX_VERSION_TEXT}' is not ${PROJECT_VERSION} or "
                      "${PROJECT_VERSION}+git<count>.<date>.<commit>")
endif()
if(NOT QELVUX_COMMIT MATCHES "^([0-9a-f]+|unknown)$")
  message(FATAL_ERROR "commit '${QELVUX_COMMIT}' is not a commit name")
endif()
# The fourth number of the DLL's numeric version, so that a Windows installer orders snapshots as
# dpkg and rpm do: a snapshot's commit count (0 for the release itself), at most 65535.
set(QELVUX_BUILD_NUMBER 0)
if(QELVUX_VERSION_TEXT MATCHES "\\+git([0-9]+)\\.")
  set(QELVUX_BUILD_NUMBER ${CMAKE_MATCH_1})
endif()
if(QELVUX_BUILD_NUMBER GREATER 65535)
  message(FATAL_ERROR "commit count ${QELVUX_BUILD_NUMBER} does not fit the DLL's version")
endif()
# The .so's version note: the version and the commit, for every build, the release's too; what
# authhost's reader of it takes (printable ASCII, at most 128 bytes).
set(QELVUX_VERSION_NOTE "${QELVUX_VERSION_TEXT} (commit ${QELVUX_COMMIT})")
# The same as a regular expression, for the tests that read it back.
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" QELVUX_VERSION_NOTE_PATTERN
       "${QELVUX_VERSION_NOTE}")
message(STATUS "Version ${QELVUX_VERSION_TEXT}, commit ${QELVUX_COMMIT}")
unset(stamp)
