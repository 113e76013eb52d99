# broken_faults.cmake - the broken plug-in libraries' names, read from broken_faults.h, the one
# list that broken_plugin.cpp reads too. The tests build one library per name, and so does the
# fuzz build for its seeds.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/broken_faults.h broken_faults REGEX "^BROKEN_FAULT_ROW\\(")
list(TRANSFORM broken_faults REPLACE "^BROKEN_FAULT_ROW\\(([a-z0-9_]+)\\)$" "\\1")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/broken_faults.h)

# broken_fault(TARGET FAULT): the target is broken_plugin.cpp with that fault, named as the list
# names it; "none" is the working plug-in.
function(broken_fault target fault)
  target_compile_definitions(${target} PRIVATE BROKEN_FAULT=${fault} BROKEN_FAULT_${fault})
endfunction()
