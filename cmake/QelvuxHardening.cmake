# QelvuxHardening.cmake - the protections of everything we ship (the plug-in and authhost) and
# the switches of a release build: reproducible paths and split-off debug symbols.

# The processor's control-flow protection, where the target has one, and the flag that turns it
# off (for the hardening check's own test).
set(QELVUX_CONTROL_FLOW_FLAGS "")
set(QELVUX_CONTROL_FLOW_OFF "")
if(NOT WIN32 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  set(QELVUX_CONTROL_FLOW_FLAGS -fcf-protection=full)  # CET: IBT and SHSTK
  set(QELVUX_CONTROL_FLOW_OFF -fcf-protection=none)
elseif(NOT WIN32 AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(QELVUX_CONTROL_FLOW_FLAGS -mbranch-protection=standard)  # BTI and PAC
  set(QELVUX_CONTROL_FLOW_OFF -mbranch-protection=none)
endif()

# qelvux_harden(TARGET): stack protector, stack-clash probes, fortified calls, control-flow
# protection and, on ELF, full RELRO, immediate binding and a non-executable stack.
function(qelvux_harden target)
  target_compile_options(${target} PRIVATE -fstack-protector-strong ${QELVUX_CONTROL_FLOW_FLAGS}
                                           $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  get_target_property(type ${target} TYPE)
  if(WIN32 AND type STREQUAL "EXECUTABLE")
    # MinGW's guard and its failure handler come from libssp; the plug-in has its own.
    target_link_options(${target} PRIVATE -fstack-protector-strong)
  endif()
  if(NOT WIN32)
    # Windows probes its stack pages itself (___chkstk_ms).
    target_compile_options(${target} PRIVATE -fstack-clash-protection)
    target_link_options(${target} PRIVATE -Wl,-z,relro,-z,now -Wl,-z,noexecstack)
  endif()
endfunction()

# qelvux_cet_start_files(TARGET): a shared library keeps its CET marking only when every object
# linked into it has one. glibc's crti.o and crtn.o have none (they hold the legacy _init and
# _fini, which the loader would reach by an indirect call without an ENDBR64), so the library is
# linked without them: gcc's own crtbeginS.o and crtendS.o are marked and use .init_array.
#
# On arm64 the marking is BTI's, and Debian 12's crtbeginS.o and crtendS.o lack it and its
# landing pads as well; forcing the mark (-z force-bti) makes the loader's calls into them fault.
# The plug-in has no constructors or destructors for them to run, so it is linked with none.
function(qelvux_cet_start_files target)
  if(NOT QELVUX_CONTROL_FLOW_FLAGS OR QELVUX_INSTRUMENTED)
    return()
  endif()
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    target_link_options(${target} PRIVATE -nostartfiles)
    return()
  endif()
  foreach(file IN ITEMS crtbeginS.o crtendS.o)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${file}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}")
      message(WARNING "${file} not found: ${target} is linked with the C library's start files")
      return()
    endif()
    list(APPEND start_files ${path})
  endforeach()
  list(GET start_files 0 begin)
  list(GET start_files 1 end)
  # The begin file before every other object, the end file after every library.
  target_link_options(${target} PRIVATE -nostartfiles ${begin})
  target_link_libraries(${target} PRIVATE ${end})
endfunction()

option(QELVUX_RELEASE
       "Build what ships: source paths mapped, binaries stripped, debug symbols split off" OFF)
set(QELVUX_SOURCE_PREFIX "/usr/src/${PROJECT_NAME}-${PROJECT_VERSION}")
if(QELVUX_RELEASE)
  # No path of this checkout or its build folder reaches a binary, so two folders give the same
  # bytes. g++ takes the last map that matches and clang the longest: the build folder, inside
  # the source folder, comes last.
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=${QELVUX_SOURCE_PREFIX}
                      -ffile-prefix-map=${PROJECT_BINARY_DIR}=${QELVUX_SOURCE_PREFIX}/build)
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
function(qelvux_split_debug target destination)
  if(NOT QELVUX_RELEASE)
    return()
  endif()
  if(WIN32)
    set(strip_mode --strip-all)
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
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Splitting off the debug symbols of ${target}"
    VERBATIM)
  install(FILES $<TARGET_FILE:${target}>.debug DESTINATION ${destination} COMPONENT debug
          EXCLUDE_FROM_ALL)
endfunction()
