// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's first words to a screen reader, when Qt's accessibility bridge joins late.
//
// Qt's bridge to the desktop's accessibility bus starts sending only once the bus has said where it is,
// and that answer is read in the event loop. Until then Qt drops every accessibility event. A window
// that the window manager activates before that, on a busy system or when the bus comes up after the
// program, is never announced: the screen reader hears neither that it is active nor which part has
// the focus, and says nothing of it.
#pragma once

class QWidget;

// From now on, when the bridge begins to send while `janela` is the active window, tells the screen
// reader again what it missed: that `janela` is active, and which part of it has the focus.
void anunciar_quando_a_ponte_abrir(QWidget& janela);
