// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's box as the compositor has it on Wayland, which every box in window coordinates counts from.
//
// On Wayland a window does not know its place on the screen: a magnifier asks a character or a control for
// its box in window coordinates (AT-SPI's GetCharacterExtents, GetExtents) and adds it to where the
// compositor has the window, the title bar that Qt draws included and the decoration's shadow not (the
// window geometry the program gives the compositor). Qt's bridge counts window coordinates from the
// window's accessible box, which is its client area, below that title bar: every box came out one title
// bar too high. The window's accessible box here is its window geometry, so window coordinates count from
// where the compositor's do. Elsewhere (X11, a compositor that draws the decoration itself) it is Qt's.
#pragma once

#include <QMargins>

class QAccessibleInterface;
class QWidget;

// How far the window geometry reaches beyond `janela`'s client area on each side, in the window's own
// pixels: Qt's decoration without its shadow on Wayland, and nothing where Qt draws no decoration.
QMargins moldura_no_wayland(const QWidget& janela);

// The accessible object of the program's window `janela`: a window whose box is its window geometry.
QAccessibleInterface* criar_acessibilidade_da_janela(QWidget* janela);
