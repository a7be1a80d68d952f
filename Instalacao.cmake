# SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Installing Ombrelix: the program, and on Linux its speech command, launcher, desktop entry, icon and
# AppStream metadata; the Debian package; and the macOS application bundle.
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

# Stripped as Debian strips, when stripping is asked for (as make package does): without the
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
configure_file(data/${OMBRELIX_ID}.metainfo.xml ${CMAKE_BINARY_DIR}/${OMBRELIX_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${OMBRELIX_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page, and the copyright and changelog that a Debian package carries; the page and the
# changelog compressed as Debian has them, with no time stamp.
find_program(GZIP gzip REQUIRED)
foreach(arquivo docs/ombrelix.1 pacote/changelog)
  get_filename_component(nome ${arquivo} NAME)
  add_custom_command(OUTPUT ${nome}.gz
                     COMMAND ${GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/${arquivo} > ${nome}.gz
                     DEPENDS ${arquivo})
  list(APPEND comprimidos ${CMAKE_BINARY_DIR}/${nome}.gz)
endforeach()
add_custom_target(ombrelix_comprimidos ALL DEPENDS ${comprimidos})
install(FILES ${CMAKE_BINARY_DIR}/ombrelix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES pacote/copyright ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The package's version is the changelog's latest.
file(STRINGS pacote/changelog entrada_mais_nova LIMIT_COUNT 1)
if(NOT entrada_mais_nova MATCHES "^ombrelix \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "pacote/changelog starts with no entry for version ${PROJECT_VERSION}")
endif()

# make package: a Debian package whose dependencies dpkg-shlibdeps finds, plus what Qt (its platform
# and SVG icon plugins) and espeak-ng load at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ombrelix)
set(CPACK_PACKAGE_VENDOR Ombrelix)
set(CPACK_PACKAGE_CONTACT "Ombrelix developers <developers@ombrelix.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${OMBRELIX_RESUMO}")
# Lines of 80 characters at most, with the blank that the package's control file puts before each.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Ombrelix is a chat window with a built-in assistant. Type a line and press"
  "Enviar: the assistant answers it with one of three fixed replies, adds both"
  "lines to the conversation and speaks the reply aloud."
  ""
  "The package brings a speech command of its own, built on espeak-ng, for"
  "systems that have none; a system's own say command still comes first. Its"
  "desktop entry, icon and AppStream metadata show the program in desktop menus"
  "and software centres.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's SVG icon engine, which draws the window's icon, is in libqt6svg6 up to Debian 12 and in a package
# of its own from Debian 13 on: the package depends on the one that holds it where it is built.
set(pacote_do_icone libqt6svg6)
find_program(DPKG_QUERY dpkg-query)
if(DPKG_QUERY)
  execute_process(COMMAND ${DPKG_QUERY} -S "*/qt6/plugins/iconengines/libqsvgicon.so"
                  OUTPUT_VARIABLE dono_do_motor_svg ERROR_QUIET)
  if(dono_do_motor_svg MATCHES "^([a-z0-9][a-z0-9.+-]+)[:,]")
    set(pacote_do_icone ${CMAKE_MATCH_1})
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, ${pacote_do_icone}, espeak-ng-data")
# Without it, a Wayland session runs the program through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
include(CPack)
