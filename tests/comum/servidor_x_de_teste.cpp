// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "servidor_x_de_teste.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// Starts an X server as a child process, learns its display number through a pipe and points this
// process's DISPLAY at it. The process id returned is what encerrar_servidor_x later signals and
// reaps.
extern char** environ;

// Xvfb writes the display it took on the pipe once it listens.
pid_t iniciar_servidor_x(int largura, int altura)
{
    int tubo[2];
    if (pipe(tubo) != 0) {
        return 0;
    }
    const std::string descritor = std::to_string(tubo[1]);
    const std::string tela = std::to_string(largura) + 'x' + std::to_string(altura) + "x24";
    const char* argumentos[] = {"Xvfb", "-displayfd", descritor.c_str(), "-screen", "0", tela.c_str(), "-nolisten",
                                "tcp",  nullptr};
    pid_t servidor = 0;
    if (posix_spawnp(&servidor, "Xvfb", nullptr, nullptr, const_cast<char* const*>(argumentos), environ) != 0) {
        servidor = 0;
    }
    // The child holds its own copy of the write end. With this one closed, a server that exits
    // without writing gives end of file, where the loop would otherwise block.
    close(tubo[1]);
    std::string numero;
    char caractere = 0;
    while (servidor != 0 && read(tubo[0], &caractere, 1) == 1 && caractere != '\n') {
        numero += caractere;
    }
    close(tubo[0]);
    if (servidor == 0 || numero.empty()) {
        return 0;
    }
    // A server that wrote "99" and a newline gives ":99".
    setenv("DISPLAY", (':' + numero).c_str(), 1);
    return servidor;
}

void encerrar_servidor_x(pid_t servidor)
{
    kill(servidor, SIGTERM);
    waitpid(servidor, nullptr, 0);
}
