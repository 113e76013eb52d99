# windows_dll.cmake - what makes qelvuxauth the Windows module QELVUXAUTH64.dll besides its flags
# (qelvux_build_like_plugin): its entry point, the module-definition file from exports.list and
# the version resource.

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

# The same list as the Linux version script; its DATA marker is module-definition syntax.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/exports.list qelvux_exports)
qelvux_write_module_definition(${CMAKE_CURRENT_BINARY_DIR}/QELVUXAUTH64.def QELVUXAUTH64
                               ${qelvux_exports})
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/version.rc
               @ONLY)
target_sources(qelvuxauth PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/QELVUXAUTH64.def
                                  ${CMAKE_CURRENT_BINARY_DIR}/version.rc)
