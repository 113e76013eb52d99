# QelvuxRelease.cmake - the switches of a release build: reproducible paths and split-off debug
# symbols.
include(QelvuxVersion)
option(QELVUX_RELEASE
       "Build what ships: source paths mapped, binaries stripped, debug symbols split off" OFF)
set(QELVUX_SOURCE_PREFIX "/usr/src/${PROJECT_NAME}-${PROJECT_VERSION}")
if(QELVUX_RELEASE)
  # No path of this checkout or its build folder reaches a binary, so two folders give the same
  # bytes. g++ takes the last map that matches and clang the longest: the build folder, inside
  # the source folder, comes last.
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=${QELVUX_SOURCE_PREFIX}
                      -ffile-prefix-map=${PROJECT_BINARY_DIR}=${QELVUX_SOURCE_PREFIX}/build)
  if(NOT WIN32)
    # What ships needs no C++ runtime of the system it runs on: authhost carries libstdc++ and
    # libgcc inside, as the plug-in does (MinGW links everything statically already).
    string(APPEND CMAKE_EXE_LINKER_FLAGS " -static-libstdc++ -static-libgcc")
  endif()
  if(NOT CMAKE_OBJCOPY OR NOT CMAKE_STRIP)
    message(FATAL_ERROR "QELVUX_RELEASE needs objcopy and strip (CMAKE_OBJCOPY, CMAKE_STRIP)")
  endif()
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    message(WARNING "SOURCE_DATE_EPOCH is not set: the Windows images and packages carry the "
                    "time of the build; ./scripts/release.sh sets it from the commit")
  endif()
endif()

# qelvux_split_debug(TARGET DESTINATION): in a release build, the debug symbols move to
# TARGET.debug beside the binary, which is stripped and points at it by name and checksum; the
# .debug file installs with the debug component only. MinGW's objcopy and strip take their PE
# time stamp from SOURCE_DATE_EPOCH.
# With clang and lld on Windows the debug information is in TARGET's PDB already: the image is
# stripped to the CodeView record that names the PDB, and the PDB installs with the debug
# component at the top of its tree, in a symbol store's layout.
function(qelvux_split_debug target destination)
  if(NOT QELVUX_RELEASE)
    return()
  endif()
  if(QELVUX_PDB)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(store ${CMAKE_CURRENT_BINARY_DIR}/${target}-symbols)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE:${target}>
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/pe_signing_layout.py
              $<TARGET_FILE:${target}>
      COMMAND ${CMAKE_COMMAND} -DPDBUTIL=${QELVUX_PDBUTIL}
              -DPDB=$<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.pdb
              -DSTORE=${store} -P ${PROJECT_SOURCE_DIR}/cmake/pdb_symbol_store.cmake
      COMMENT "Stripping ${target} to its CodeView record, its PDB to a symbol store"
      VERBATIM)
    install(DIRECTORY ${store}/ DESTINATION . COMPONENT debug EXCLUDE_FROM_ALL)
    return()
  endif()
  set(layout "")
  if(WIN32)
    set(strip_mode --strip-all)
    # Laid out as a signature is added to and removed from, so that a signed copy with its
    # signature removed is byte for byte the released image.
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(layout COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/pe_signing_layout.py
                       $<TARGET_FILE:${target}>)
  else()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      set(strip_mode --strip-unneeded)
    else()
      set(strip_mode --strip-all)
    endif()
    # The compilers' version strings: no use at run time.
    list(APPEND strip_mode --remove-section=.comment)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}>
            $<TARGET_FILE:${target}>.debug
    COMMAND ${CMAKE_STRIP} ${strip_mode} $<TARGET_FILE:${target}>
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
            $<TARGET_FILE:${target}>
    ${layout}
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Splitting off the debug symbols of ${target}"
    VERBATIM)
  install(FILES $<TARGET_FILE:${target}>.debug DESTINATION ${destination} COMPONENT debug
          EXCLUDE_FROM_ALL)
endfunction()
