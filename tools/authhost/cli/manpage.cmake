# authhost.1.gz, made by help2man from authhost --help and --version at build time, so the manual
# and the page never part. help2man dates the page from SOURCE_DATE_EPOCH when it is set.
# Windows has no man pages: the zip ships the tool, whose --help is the manual.
if(WIN32)
  return()
endif()
if(QELVUX_RELEASE)
  find_program(QELVUX_HELP2MAN help2man REQUIRED)
else()
  find_program(QELVUX_HELP2MAN help2man)
  if(NOT QELVUX_HELP2MAN)
    message(STATUS "help2man not found: no authhost man page")
    return()
  endif()
endif()

find_program(QELVUX_PERL perl REQUIRED)  # help2man's own language

set(page ${CMAKE_CURRENT_BINARY_DIR}/authhost.1)
# help2man runs the program through the shell, unquoted: it gets a name without a folder, run
# from the program's folder, so a checkout whose path has a space still works.
if(authhost_command STREQUAL "$<TARGET_FILE:authhost>")
  set(command_dir $<TARGET_FILE_DIR:authhost>)
  set(command_name ./$<TARGET_FILE_NAME:authhost>)
else()
  get_filename_component(command_dir ${authhost_command} DIRECTORY)
  get_filename_component(command_name ${authhost_command} NAME)
  set(command_name ./${command_name})
endif()
add_custom_command(
  OUTPUT ${page}.gz
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${QELVUX_HELP2MAN} --no-info --section=1
          "--name=try, debug and script the QELVUXauth client authentication plug-in"
          --output=${page} ${command_name}
  COMMAND ${QELVUX_PERL} ${CMAKE_CURRENT_SOURCE_DIR}/cli/manpage_steps.pl ${page}
  # -n: no name or time stamp in the gzip header.
  COMMAND ${QELVUX_GZIP} -9nf ${page}
  DEPENDS authhost ${CMAKE_CURRENT_SOURCE_DIR}/cli/manpage_steps.pl
  WORKING_DIRECTORY ${command_dir}
  COMMENT "Making the authhost man page with help2man"
  VERBATIM)
add_custom_target(authhost_manpage ALL DEPENDS ${page}.gz)
install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT authhost)
