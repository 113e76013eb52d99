# QelvuxPluginBuild.cmake - what the plug-in exports and how it is compiled and linked, for the
# plug-in and for every module built to stand beside it (the image checks' faulty twins, the
# stack-guard probe, the benchmarks' floor), so that those differ from it only where they mean to.

# The export list, one "symbol [DATA]" a line, read once: the Linux version script, the Windows
# module-definition files and the image checks all take their names from it.
set(QELVUX_EXPORTS_LIST ${PROJECT_SOURCE_DIR}/plugin/exports.list)
file(STRINGS ${QELVUX_EXPORTS_LIST} QELVUX_EXPORTS)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QELVUX_EXPORTS_LIST})

# The version script: the list's symbols, without the DATA marker of module-definition syntax.
set(QELVUX_VERSION_SCRIPT ${PROJECT_BINARY_DIR}/plugin/exports.map)
set(version_script "{\n  global:\n")
foreach(line IN LISTS QELVUX_EXPORTS)
  string(REGEX REPLACE " +DATA$" "" symbol "${line}")
  string(APPEND version_script "    ${symbol};\n")
endforeach()
string(APPEND version_script "  local: *;\n};\n")
file(GENERATE OUTPUT ${QELVUX_VERSION_SCRIPT} CONTENT "${version_script}")
unset(symbol)
unset(version_script)

# qelvux_write_module_definition(PATH MODULE EXPORT...): a module-definition file naming the
# module and its exports, one "symbol [DATA]" line each.
function(qelvux_write_module_definition path module)
  set(content "LIBRARY ${module}\nEXPORTS\n")
  foreach(line IN LISTS ARGN)
    string(APPEND content "    ${line}\n")
  endforeach()
  file(GENERATE OUTPUT ${path} CONTENT "${content}")
endfunction()

# qelvux_build_like_plugin(TARGET [OBJECTS LIBRARY]): TARGET, a shared library or module, is
# built as the plug-in is: no exceptions or RTTI, nothing visible but its exports, the hardening,
# libgcc and libstdc++ linked in, nothing left unresolved. With OBJECTS the compile flags go to
# the object library TARGET is made of. On Linux the exports are the plug-in's version script's;
# on Windows those of a module-definition file among TARGET's sources, since faulty twins differ
# there.
function(qelvux_build_like_plugin target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OBJECTS" "")
  set(compiled ${target})
  if(arg_OBJECTS)
    set(compiled ${arg_OBJECTS})
  endif()
  set_target_properties(${compiled} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    # Only the exports are visible; the host must not bind to anything else.
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${compiled} PRIVATE -fno-exceptions -fno-rtti)
  qelvux_harden(${compiled})
  qelvux_warnings(${compiled})

  if(WIN32)
    # MinGW's own printf family registers an atexit handler, which only the C runtime's DLL
    # start-up provides; the system C runtime's snprintf formats the log line's %s just the same.
    target_compile_definitions(${compiled} PRIVATE __USE_MINGW_ANSI_STDIO=0)
    target_link_options(${target} PRIVATE
      # The module starts at qelvuxDllStartup: the C runtime's DLL start-up would add a static
      # TLS directory, and DisableThreadLibraryCalls refuses a module that has one.
      -nostartfiles
      -Wl,--entry,qelvuxDllStartup
      # Nothing may need the start-up's pseudo-relocation pass either.
      -Wl,--disable-auto-import
      -Wl,--disable-runtime-pseudo-reloc
      # libgcc and libstdc++ go inside, so only KERNEL32 and the C runtime are imported.
      -static
      -static-libgcc
      -static-libstdc++
      -Wl,--no-undefined
      -Wl,--dynamicbase
      -Wl,--high-entropy-va
      -Wl,--nxcompat)
    return()
  endif()
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${QELVUX_VERSION_SCRIPT}
    -Wl,--no-undefined
    -Wl,--as-needed
    -static-libgcc
    -static-libstdc++)
  if(arg_OBJECTS)
    qelvux_harden(${target})  # its link options
  endif()
  qelvux_cet_start_files(${target})
  qelvux_allow_runtime_symbols(${target})
endfunction()
