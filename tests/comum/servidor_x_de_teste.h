// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// An X server of a test's own, for the suites that run the window on X11.
#pragma once

#include <sys/types.h>

// Starts Xvfb on a free display, with a screen of `largura` x `altura`, and points DISPLAY at it; gives
// its process id, or 0 if it did not start.
pid_t iniciar_servidor_x(int largura, int altura);

// Ends the server that iniciar_servidor_x started.
void encerrar_servidor_x(pid_t servidor);
