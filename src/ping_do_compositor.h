// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The compositor's liveness check while the window waits for a command.
//
// A Wayland compositor pings each client now and then (xdg_wm_base.ping) and takes one that does not
// answer within a few seconds for a hung one: GNOME offers to force it to quit, KWin marks its title
// "(Not Responding)". Qt answers from its event loop, which does not run while the window waits for the
// speech command. This unit answers for it during the wait, and does nothing else: every other event
// from the compositor, input and the close request among them, stays in its queue for the event loop.
#pragma once

#include <sys/types.h>

class QWidget;

// Waits for the child process `comando` to end and reaps it; a wait cut short by a signal is taken up
// again. Meanwhile, where `janela` is shown on Wayland, answers the compositor's pings on its
// connection. Elsewhere (X11, where Qt's own thread takes every event of the connection, or no window
// at all) it only waits.
void esperar_respondendo_ao_ping(const QWidget* janela, pid_t comando);
