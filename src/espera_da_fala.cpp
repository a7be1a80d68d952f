// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "espera_da_fala.h"

#include "ping_do_compositor.h"
#include "ping_do_gerenciador_x11.h"

#include <sys/wait.h>

#include <cerrno>

void esperar_pelo_comando(pid_t comando)
{
    while (waitpid(comando, nullptr, 0) == -1 && errno == EINTR) {
    }
}

// A build without Wayland or X11 has no answering of its own to try, and only waits.
void esperar_respondendo_ao_ping([[maybe_unused]] const QWidget* janela, pid_t comando)
{
#ifdef OMBRELIX_WAYLAND
    if (esperar_no_wayland(janela, comando)) {
        return;
    }
#endif
#ifdef OMBRELIX_X11
    if (esperar_no_x11(janela, comando)) {
        return;
    }
#endif
    esperar_pelo_comando(comando);
}
