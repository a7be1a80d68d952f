// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The Wayland compositor's pings (xdg_wm_base.ping), answered for Qt while the window waits for the
// speech command (espera_da_fala).
#pragma once

#include <sys/types.h>

class QWidget;

#ifdef OMBRELIX_WAYLAND
// Waits for `comando` answering the compositor's pings, where `janela` is shown on Wayland; false,
// having waited for nothing, elsewhere.
bool esperar_no_wayland(const QWidget* janela, pid_t comando);
#endif
