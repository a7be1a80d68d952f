// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The start where no window can be shown.
//
// Where Qt reaches no display (no DISPLAY nor WAYLAND_DISPLAY, a server that has gone, an unknown
// QT_QPA_PLATFORM), QApplication's constructor writes three to six lines, ending in advice to reinstall
// the application, and aborts, which leaves a core dump. Here the program instead ends with one line that
// says what is missing and what to do, and status 1.
#pragma once

// Holds back what Qt and the libraries below it write to standard error from now on. Called just before
// QApplication is made.
void segurar_avisos_da_plataforma();

// Once QApplication is made: writes what was held back, in its order, and lets the next lines through.
void soltar_avisos_da_plataforma();
