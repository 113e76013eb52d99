# authhost_core_tests: authhost's own parts in process, linked from the library authhost is
# built from; each test sits in the folder of the part it tests.
qelvux_add_gtest(authhost_core_tests
  secret/secret_bytes_test.cpp
  model/sha256_test.cpp
  output/text_quote_test.cpp
  output/hidden_characters_test.cpp
  output/hex_dump_test.cpp
  output/json_writer_test.cpp
  platform/line_reader_test.cpp
  run/credential_input_test.cpp
  run/private_file_test.cpp
  model/library_image_test.cpp
  child/step_wire_test.cpp
  output/text_output_test.cpp
  run/run_outcome_test.cpp
  child/log_capture_test.cpp
  child/connection_run_test.cpp
  $<$<PLATFORM_ID:Windows>:platform/wide_paths_test.cpp>
  $<$<NOT:$<PLATFORM_ID:Windows>>:platform/end_signals_test.cpp>
  $<$<NOT:$<PLATFORM_ID:Windows>>:cli/documented_facts_test.cpp>
  LIBRARIES authhost_core qelvux::test_support GTest::gtest_main nlohmann_json::nlohmann_json)
# The pages documented_facts_test.cpp holds to the constants.
target_compile_definitions(authhost_core_tests PRIVATE QELVUX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
if(NOT WIN32)
  # A connection in this process, through the real plug-in.
  target_compile_definitions(authhost_core_tests PRIVATE
                             QELVUX_PLUGIN_PATH="$<TARGET_FILE:qelvuxauth>")
  add_dependencies(authhost_core_tests qelvuxauth)
endif()

# Real files for model/library_image_test.cpp, made from one small source by this machine's
# compiler and linker (GNU ld writes Windows images too): ELF libraries, executables and objects
# of both classes, libraries whose version note is in no segment, and a DLL and a program of each
# PE kind. Where the tools cannot make all of them, the test skips the real files and says so.
set(image_fixture_source ${CMAKE_CURRENT_SOURCE_DIR}/model/image_fixtures/version_mark.c)
set(image_fixtures ${CMAKE_CURRENT_BINARY_DIR}/image_fixtures)
set(image_fixture_tools FALSE)
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$"
   AND CMAKE_C_COMPILER_ID MATCHES "GNU|Clang" AND CMAKE_LINKER)
  execute_process(COMMAND ${CMAKE_LINKER} -V OUTPUT_VARIABLE emulations ERROR_QUIET
                  RESULT_VARIABLE status)
  if(status EQUAL 0 AND emulations MATCHES "elf_x86_64" AND emulations MATCHES "elf_i386"
     AND emulations MATCHES "i386pep" AND emulations MATCHES "i386pe[\r\n]")
    set(image_fixture_tools TRUE)
  endif()
endif()
if(image_fixture_tools)
  set(fixture_c_flags -O2 -fno-pic -fno-ident -fno-asynchronous-unwind-tables)
  set(fixture_files)
  # image_fixture_object(NAME BITS [SECTIONS_ONLY])
  function(image_fixture_object name bits)
    set(defines)
    if(ARGN STREQUAL "SECTIONS_ONLY")
      set(defines "-DQELVUX_NOTE_FLAGS=\"\"")
    endif()
    add_custom_command(OUTPUT ${image_fixtures}/${name}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${image_fixtures}
                       COMMAND ${CMAKE_C_COMPILER} -m${bits} ${fixture_c_flags} ${defines} -c
                               -o ${image_fixtures}/${name} ${image_fixture_source}
                       DEPENDS ${image_fixture_source} VERBATIM)
  endfunction()
  # image_fixture_link(NAME OBJECT LINKER-ARGUMENTS...)
  function(image_fixture_link name object)
    add_custom_command(OUTPUT ${image_fixtures}/${name}
                       COMMAND ${CMAKE_LINKER} --build-id=none ${ARGN} -o ${image_fixtures}/${name}
                               ${image_fixtures}/${object}
                       DEPENDS ${image_fixtures}/${object} VERBATIM)
  endfunction()
  image_fixture_object(object64.o 64)
  image_fixture_object(object32.o 32)
  image_fixture_object(sections_only64.o 64 SECTIONS_ONLY)
  image_fixture_object(sections_only32.o 32 SECTIONS_ONLY)
  image_fixture_link(library64.so object64.o -m elf_x86_64 -shared)
  image_fixture_link(library32.so object32.o -m elf_i386 -shared)
  image_fixture_link(library64_sections_only.so sections_only64.o -m elf_x86_64 -shared)
  image_fixture_link(library32_sections_only.so sections_only32.o -m elf_i386 -shared)
  image_fixture_link(program64 object64.o -m elf_x86_64 -e fixture_entry)
  image_fixture_link(library64.dll object64.o -m i386pep --dll -e 0)
  image_fixture_link(program64.exe object64.o -m i386pep -e fixture_entry)
  image_fixture_link(library32.dll object32.o -m i386pe --dll -e 0)
  image_fixture_link(program32.exe object32.o -m i386pe -e fixture_entry)
  set(outputs)
  foreach(file object64.o object32.o library64.so library32.so library64_sections_only.so
               library32_sections_only.so program64 library64.dll program64.exe library32.dll
               program32.exe)
    list(APPEND outputs ${image_fixtures}/${file})
  endforeach()
  add_custom_target(authhost_image_fixtures DEPENDS ${outputs})
  add_dependencies(authhost_core_tests authhost_image_fixtures)
  target_compile_definitions(authhost_core_tests PRIVATE
                             QELVUX_IMAGE_FIXTURES="${image_fixtures}")
endif()
