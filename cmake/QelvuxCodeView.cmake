# QelvuxCodeView.cmake - Windows images built by clang and lld carry CodeView debug information
# in a PDB beside each image, which Windows debuggers read; GCC's Windows images carry DWARF.
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(QELVUX_PDB ON)
else()
  set(QELVUX_PDB OFF)
endif()
if(NOT QELVUX_PDB)
  return()
endif()
if(NOT QELVUX_PDBUTIL)
  find_program(QELVUX_PDBUTIL NAMES llvm-pdbutil-14 llvm-pdbutil REQUIRED)
endif()
add_compile_options(-gcodeview)
# <image>.pdb beside each image. The image names its PDB by file name alone, as a symbol server
# looks it up, and lld's time stamps are hashes of the output: no build folder and no moment of
# the build reaches either file.
add_link_options(-Wl,--pdb= -Wl,--Xlink=-pdbaltpath:%_PDB% -Wl,--Xlink=-Brepro)
