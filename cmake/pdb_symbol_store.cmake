# pdb_symbol_store.cmake - copies a PDB into a symbol store's layout, NAME.pdb/<GUID><age>/NAME.pdb,
# the folder a debugger looks in for the PDB that an image's CodeView record names.
#   cmake -DPDBUTIL=llvm-pdbutil -DPDB=.../NAME.pdb -DSTORE=folder -P pdb_symbol_store.cmake
# STORE is made anew, holding that one PDB.
cmake_minimum_required(VERSION 3.25)
foreach(input IN ITEMS PDBUTIL PDB STORE)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "pdb_symbol_store.cmake needs -D${input}=...")
  endif()
endforeach()
execute_process(COMMAND ${PDBUTIL} dump -summary ${PDB} OUTPUT_VARIABLE summary
                ERROR_VARIABLE error RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PDBUTIL} dump -summary ${PDB} failed: ${error}")
endif()
if(NOT summary MATCHES "\n *GUID: {([0-9A-Fa-f-]+)}" )
  message(FATAL_ERROR "${PDB}: no GUID in its summary")
endif()
string(REPLACE "-" "" guid "${CMAKE_MATCH_1}")
string(TOUPPER "${guid}" guid)
if(NOT summary MATCHES "\n *Age: ([0-9]+)")
  message(FATAL_ERROR "${PDB}: no age in its summary")
endif()
# The age is written in hexadecimal, without leading zeros.
math(EXPR age "${CMAKE_MATCH_1}" OUTPUT_FORMAT HEXADECIMAL)
string(REGEX REPLACE "^0x" "" age "${age}")
string(TOUPPER "${age}" age)
get_filename_component(name "${PDB}" NAME)
file(REMOVE_RECURSE ${STORE})
file(MAKE_DIRECTORY ${STORE}/${name}/${guid}${age})
file(COPY_FILE ${PDB} ${STORE}/${name}/${guid}${age}/${name})
