// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The desktop's liveness check while the window waits for a command.
//
// A Wayland compositor pings each client now and then (xdg_wm_base.ping), and an X11 window manager each
// window (_NET_WM_PING), and takes one that does not answer within a few seconds for a hung one: GNOME
// offers to force it to quit, KWin marks its title "(Not Responding)", Xfce, MATE and Cinnamon ask
// whether to end it. Qt answers from its event loop, which does not run while the window waits for the
// speech command. This wait answers for it, through ping_do_compositor and ping_do_gerenciador_x11, and
// does nothing else: every other event from the compositor or the X server, input and the close request
// among them, stays in its queue for the event loop.
#pragma once

#include <sys/types.h>

class QWidget;

// Waits for the child process `comando` to end and reaps it; a wait cut short by a signal is taken up
// again. Meanwhile, where `janela` is shown on Wayland or X11, answers the compositor's or the window
// manager's pings on its connection. Elsewhere (no window, another platform) it only waits.
void esperar_respondendo_ao_ping(const QWidget* janela, pid_t comando);

// Only waits for `comando` and reaps it, taking the wait up again after a signal: how each of the waits
// above ends, on every platform.
void esperar_pelo_comando(pid_t comando);
