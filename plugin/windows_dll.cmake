# windows_dll.cmake - what makes qelvuxauth the Windows module QELVUXAUTH64.dll besides its flags
# (qelvux_build_like_plugin): its entry point, the module-definition file from exports.list and
# the version resource.

target_sources(qelvuxauth_objects PRIVATE ${CMAKE_CURRENT_LIST_DIR}/dll_main_windows.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/dll_startup_windows.cpp)

qelvux_write_module_definition(${CMAKE_CURRENT_BINARY_DIR}/QELVUXAUTH64.def QELVUXAUTH64
                               ${QELVUX_EXPORTS})
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/version.rc
               @ONLY)
target_sources(qelvuxauth PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/QELVUXAUTH64.def
                                  ${CMAKE_CURRENT_BINARY_DIR}/version.rc)
