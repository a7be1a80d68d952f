# SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Installing Ombrelix: the program, and on Linux its speech command, launcher, desktop entry, icon,
# AppStream metadata and manual page; and the macOS application bundle. The Debian package is built
# from debian/.
include(GNUInstallDirs)

set(OMBRELIX_RESUMO "Small assistant that answers in a chat window, and aloud")

if(APPLE)
  # Info.plist comes from CMake's own template, filled from these properties.
  set(icone ${CMAKE_SOURCE_DIR}/data/ombrelix.icns)
  target_sources(ombrelix PRIVATE ${icone})
  set_source_files_properties(${icone} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
  set_target_properties(ombrelix PROPERTIES
    MACOSX_BUNDLE TRUE
    MACOSX_BUNDLE_BUNDLE_NAME Ombrelix
    MACOSX_BUNDLE_GUI_IDENTIFIER ${OMBRELIX_ID}
    MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
    MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION}
    MACOSX_BUNDLE_ICON_FILE ombrelix.icns
    MACOSX_BUNDLE_INFO_STRING "${OMBRELIX_RESUMO}")
  install(TARGETS ombrelix BUNDLE DESTINATION .)
  return()
endif()

install(TARGETS ombrelix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The project's `say` goes into a folder of its own, never over another package's command; the launcher
# that the desktop entry starts puts that folder last on the search path.
set(pasta_privada ${CMAKE_INSTALL_LIBEXECDIR}/ombrelix)
if(TARGET say)
  install(TARGETS say RUNTIME DESTINATION ${pasta_privada})
endif()

# Stripped as Debian strips, when stripping is asked for (cmake --install --strip): without the
# compiler's notes, which a program does not need to run.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(binario ${CMAKE_INSTALL_BINDIR}/ombrelix $<$<TARGET_EXISTS:say>:${pasta_privada}/say>)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${binario}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
")

# The launcher and the desktop entry name absolute paths, known only once the prefix is: they are
# written at install time.
install(CODE "
  set(raiz \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(OMBRELIX_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(OMBRELIX_LIBEXEC \"\${CMAKE_INSTALL_PREFIX}/${pasta_privada}\")
  set(OMBRELIX_LAUNCHER \"\${OMBRELIX_LIBEXEC}/ombrelix-launcher\")
  message(STATUS \"Installing: \${raiz}/${pasta_privada}/ombrelix-launcher\")
  configure_file(\"${CMAKE_SOURCE_DIR}/data/ombrelix-launcher.in\"
                 \"\${raiz}/${pasta_privada}/ombrelix-launcher\" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  message(STATUS \"Installing: \${raiz}/${CMAKE_INSTALL_DATADIR}/applications/${OMBRELIX_ID}.desktop\")
  configure_file(\"${CMAKE_SOURCE_DIR}/data/${OMBRELIX_ID}.desktop.in\"
                 \"\${raiz}/${CMAKE_INSTALL_DATADIR}/applications/${OMBRELIX_ID}.desktop\" @ONLY)
")

install(FILES data/${OMBRELIX_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(lado ${OMBRELIX_LADOS_ICONE})
  install(FILES data/hicolor/${lado}x${lado}/apps/${OMBRELIX_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${lado}x${lado}/apps)
endforeach()
configure_file(data/${OMBRELIX_ID}.metainfo.xml ${CMAKE_BINARY_DIR}/${OMBRELIX_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${OMBRELIX_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page, compressed as Debian has it, with no time stamp.
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ombrelix.1.gz
                   COMMAND ${GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/docs/ombrelix.1 > ombrelix.1.gz
                   DEPENDS docs/ombrelix.1)
add_custom_target(ombrelix_manual ALL DEPENDS ${CMAKE_BINARY_DIR}/ombrelix.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/ombrelix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package's version is the program's, with a Debian revision. The upstream tarball has no
# debian/.
if(EXISTS ${CMAKE_SOURCE_DIR}/debian/changelog)
  file(STRINGS debian/changelog entrada_mais_nova LIMIT_COUNT 1)
  if(NOT entrada_mais_nova MATCHES "^ombrelix \\(${PROJECT_VERSION}-[0-9.]+\\) ")
    message(FATAL_ERROR "debian/changelog starts with no entry for version ${PROJECT_VERSION}")
  endif()
endif()
