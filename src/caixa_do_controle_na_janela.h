// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A control's box in window coordinates, as a magnifier that follows the focus asks for it.
//
// GNOME Shell's magnifier asks the focused control for its box in window coordinates (AT-SPI's
// GetExtents) and adds it to where it has the window. Qt's AT-SPI bridge before 6.8 (Qt 6.4 here) turns
// the box into window coordinates by moving its top and left edges only: the box comes out as much too
// wide and too tall as the window is far from the screen's corner, and its centre, where the view is
// aimed, is off by half that. Qt 6.8 moves the whole box, and the mend is not built there.
#pragma once

class QWidget;

// While `janela` lives, the bridge's answers to GetExtents and Contains in window coordinates are the
// control's own box moved by the window's place, as Qt 6.8 gives them; every other call is Qt's own.
void corrigir_caixa_do_controle_na_janela(QWidget& janela);
