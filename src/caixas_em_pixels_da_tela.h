// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Every box and point that the program and an AT-SPI client exchange, in the window system's pixels, at
// any scale.
//
// Qt gives an accessible object's box in its own device-independent pixels, and its AT-SPI bridge hands it on
// as it is. An AT-SPI client (a magnifier that follows the caret or the focus, a screen reader's review by
// the mouse) counts in the window system's pixels: the X server's, or the compositor's on Wayland. At a
// scale that Qt applies itself (QT_SCALE_FACTOR, or the 120 dpi of Xft.dpi that a desktop sets at 125 %),
// every box came out as much too small, and as much too near the screen's corner, as the scale.
#pragma once

class QWidget;

// While `janela` lives, the bridge's answers that hold a box (a control's, a character's, a range's) are in
// the window system's pixels, and so are the points that a client asks about (Contains,
// GetAccessibleAtPoint, GetOffsetAtPoint); every other call is Qt's own, and so is every answer where Qt
// scales nothing.
void corrigir_caixas_em_pixels_da_tela(QWidget& janela);
