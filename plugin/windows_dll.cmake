# windows_dll.cmake - what makes qelvuxauth the Windows module QELVUXAUTH64.dll: its entry
# point, the module-definition file from exports.list, the version resource and the link flags.
# The flags of a module that starts at qelvuxDllStartup rather than at the C runtime's DLL
# start-up; the tests link faulty twins of the plug-in with them too.
function(qelvux_windows_module_link_options out)
  set(${out}
    # The C runtime's DLL start-up would add a static TLS directory, and
    # DisableThreadLibraryCalls refuses a module that has one.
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
    -Wl,--nxcompat
    PARENT_SCOPE)
endfunction()

# A module-definition file naming the module and its exports, one "symbol [DATA]" line each.
function(qelvux_write_module_definition path module)
  set(content "LIBRARY ${module}\nEXPORTS\n")
  foreach(line IN LISTS ARGN)
    string(APPEND content "    ${line}\n")
  endforeach()
  file(GENERATE OUTPUT ${path} CONTENT "${content}")
endfunction()

target_sources(qelvuxauth_objects PRIVATE ${CMAKE_CURRENT_LIST_DIR}/dll_main_windows.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/dll_startup_windows.cpp)
# MinGW's own printf family registers an atexit handler, which only the C runtime's DLL start-up
# provides; the system C runtime's snprintf formats the log line's %s just the same.
target_compile_definitions(qelvuxauth_objects PRIVATE __USE_MINGW_ANSI_STDIO=0)

# The same list as the Linux version script; its DATA marker is module-definition syntax.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/exports.list qelvux_exports)
qelvux_write_module_definition(${CMAKE_CURRENT_BINARY_DIR}/QELVUXAUTH64.def QELVUXAUTH64
                               ${qelvux_exports})
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/version.rc
               @ONLY)
target_sources(qelvuxauth PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/QELVUXAUTH64.def
                                  ${CMAKE_CURRENT_BINARY_DIR}/version.rc)

qelvux_windows_module_link_options(qelvux_link_options)
target_link_options(qelvuxauth PRIVATE ${qelvux_link_options})
