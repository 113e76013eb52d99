# QelvuxInstallDirs.cmake - where an installation puts each part. On Linux the plug-in and the
# real authhost share a private folder (authhost loads the library beside its real path) and
# bin/authhost links to it; on Windows everything sits in one folder, as the DLL is deployed.
include(GNUInstallDirs)
if(WIN32)
  set(QELVUX_INSTALL_PLUGINDIR .)
  set(QELVUX_INSTALL_BINDIR .)
  set(QELVUX_INSTALL_INCLUDEDIR include)
  set(QELVUX_INSTALL_DOCDIR .)
else()
  set(QELVUX_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/${PROJECT_NAME})
  set(QELVUX_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(QELVUX_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/${PROJECT_NAME})
  set(QELVUX_INSTALL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
  # Man pages and the Debian changelog install compressed, without a time stamp.
  find_program(QELVUX_GZIP gzip REQUIRED)
endif()
