# SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Sets SAIDA_COMPILACAO and SAIDA_LIGACAO to the hardening flags to add to a build whose own compile and
# link flags are COMPILACAO and LIGACAO, of build type TIPO, for PROCESSADOR, with a compiler that defines
# _FORTIFY_SOURCE by itself when FORTIFY_DO_COMPILADOR is true. The flags given come first: each
# protection is added only where they say nothing of it, so that what a distribution sets (a higher
# _FORTIFY_SOURCE, a stronger stack protector) stays and what it lacks (stack clash and CET protection
# on Debian 12, bindnow) is added.
function(ombrelix_endurecimento saida_compilacao saida_ligacao compilacao ligacao tipo fortify_do_compilador
         processador)
  set(dadas " ${compilacao} ")
  set(ligacao_dada " ${ligacao} ")
  string(TOUPPER "${tipo}" tipo)
  set(mais)
  if(NOT dadas MATCHES " -f(no-)?stack-protector")
    list(APPEND mais -fstack-protector-strong)
  endif()
  if(NOT dadas MATCHES " -f(no-)?stack-clash-protection")
    list(APPEND mais -fstack-clash-protection)
  endif()
  if(processador MATCHES "x86_64|AMD64" AND NOT dadas MATCHES " -f(no-)?cf-protection")
    list(APPEND mais -fcf-protection)
  endif()
  # _FORTIFY_SOURCE checks only optimised code: a Debug build gets -Og for it, and only a Debug build
  # does; a build with no optimisation at all is not fortified.
  set(otimizado FALSE)
  if(tipo STREQUAL "DEBUG")
    list(APPEND mais -Og)
    set(otimizado TRUE)
  elseif(dadas MATCHES " -O([1-9sgz]|fast)? ")
    set(otimizado TRUE)
  endif()
  if(otimizado AND NOT fortify_do_compilador AND NOT dadas MATCHES "_FORTIFY_SOURCE")
    list(APPEND mais -D_FORTIFY_SOURCE=2)
  endif()
  set(mais_ligacao)
  # -z relro and -z norelro, -z now and -z lazy, however the linker's options are passed on.
  if(NOT ligacao_dada MATCHES "relro")
    list(APPEND mais_ligacao LINKER:-z,relro)
  endif()
  if(NOT ligacao_dada MATCHES "[ ,](now|lazy)[ ,]")
    list(APPEND mais_ligacao LINKER:-z,now)
  endif()
  set(${saida_compilacao} "${mais}" PARENT_SCOPE)
  set(${saida_ligacao} "${mais_ligacao}" PARENT_SCOPE)
endfunction()
