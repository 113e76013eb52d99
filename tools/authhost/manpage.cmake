# authhost.1.gz, made from authhost --help at build time, so the manual and the page never part.
# Windows has no man pages: the zip ships the tool, whose --help is the manual.
if(WIN32)
  return()
endif()
set(page ${CMAKE_CURRENT_BINARY_DIR}/authhost.1)
add_custom_command(
  OUTPUT ${page}.gz
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:authhost>
          "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -DTITLE=AUTHHOST
          "-DSOURCE=${PROJECT_NAME} ${PROJECT_VERSION}" -DOUTPUT=${page}
          -P ${PROJECT_SOURCE_DIR}/cmake/HelpToMan.cmake
  # -n: no name or time stamp in the gzip header.
  COMMAND ${QELVUX_GZIP} -9nf ${page}
  DEPENDS authhost ${PROJECT_SOURCE_DIR}/cmake/HelpToMan.cmake
          ${PROJECT_SOURCE_DIR}/cmake/help-to-man.awk
  COMMENT "Making the authhost man page from its --help"
  VERBATIM)
add_custom_target(authhost_manpage ALL DEPENDS ${page}.gz)
install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT authhost)
