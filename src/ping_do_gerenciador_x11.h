// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The X11 window manager's pings (_NET_WM_PING), answered for Qt while the window waits for the speech
// command (espera_da_fala).
#pragma once

#include <sys/types.h>

class QWidget;

#ifdef OMBRELIX_X11
// Waits for `comando` answering the window manager's pings, where `janela` is shown on X11; false,
// having waited for nothing, elsewhere.
bool esperar_no_x11(const QWidget* janela, pid_t comando);
#endif
