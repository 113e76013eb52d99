# QelvuxHardening.cmake - the protections of everything we ship (the plug-in and authhost).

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
# The plug-in has no constructors or destructors for them to run, so it is linked with none. So
# it is too where a toolchain says its gcc's start files are unmarked as well
# (QELVUX_UNMARKED_START_FILES: Debian 11's gcc 10).
function(qelvux_cet_start_files target)
  if(NOT QELVUX_CONTROL_FLOW_FLAGS OR QELVUX_INSTRUMENTED)
    return()
  endif()
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64" OR QELVUX_UNMARKED_START_FILES)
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
