# SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Prints the hardening flags added to a build given COMPILACAO, LIGACAO, TIPO and FORTIFY, for
# tst_endurecimento: cmake -DCOMPILACAO=... -P endurecimento.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Endurecimento.cmake)
ombrelix_endurecimento(compilacao ligacao "${COMPILACAO}" "${LIGACAO}" "${TIPO}" "${FORTIFY}" x86_64)
string(REPLACE ";" " " compilacao "${compilacao}")
string(REPLACE ";" " " ligacao "${ligacao}")
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${compilacao}|${ligacao}")
