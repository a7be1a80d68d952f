// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Speech output: runs the speech command with the voice and the reply as words of their own, no shell
// between, and waits for it to end.
#include "fala.h"

#include "espera_da_fala.h"
#include "main.h"

#include <QByteArray>
#include <QString>

#include <signal.h>
#include <spawn.h>

#include <system_error>

extern char** environ;

void falar_resposta(const QString& resposta, const QString& voz)
{
    const QByteArray voz_utf8 = voz.toUtf8();
    const QByteArray resposta_utf8 = resposta.toUtf8();
    // Each argument is one word, with no shell between: quotes, blanks and exclamation marks arrive as
    // they are. posix_spawnp takes non-const pointers but does not write through them.
    char* const argumentos[] = {const_cast<char*>("say"), const_cast<char*>("-v"),
                                const_cast<char*>(voz_utf8.constData()), const_cast<char*>(resposta_utf8.constData()),
                                nullptr};

    // The command shares the program's standard streams and environment, and starts with SIGPIPE's
    // default, which the program itself ignores: a pipe that it writes to then acts as it would from a shell.
    posix_spawnattr_t atributos;
    posix_spawnattr_init(&atributos);
    sigset_t padrao;
    sigemptyset(&padrao);
    sigaddset(&padrao, SIGPIPE);
    posix_spawnattr_setsigdefault(&atributos, &padrao);
    posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSIGDEF);
    pid_t comando = 0;
    const int erro = posix_spawnp(&comando, "say", nullptr, &atributos, argumentos, environ);
    posix_spawnattr_destroy(&atributos);
    if (erro != 0) {
        throw std::system_error(erro, std::generic_category(), "cannot start the speech command 'say'");
    }
    // No time limit, and the exit status is not used. The window neither redraws nor reacts meanwhile,
    // but tells the desktop that it is alive.
    esperar_respondendo_ao_ping(janela, comando);
}
