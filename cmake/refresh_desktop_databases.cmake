# Runs at install time: makes the installed layout type and desktop entry known to the desktop.
# A package build (DESTDIR set) leaves this to the package's own triggers.
if(DEFINED ENV{DESTDIR} AND NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
find_program(update_mime update-mime-database)
find_program(update_desktop update-desktop-database)
if(update_mime)
  execute_process(COMMAND ${update_mime} "${CMAKE_INSTALL_PREFIX}/share/mime")
endif()
if(update_desktop)
  execute_process(COMMAND ${update_desktop} "${CMAKE_INSTALL_PREFIX}/share/applications")
endif()
