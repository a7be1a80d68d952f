// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window on a screen smaller than it.
//
// The transcript's size is fixed at its columns and lines, and the entry row's width at its characters:
// the window's minimum is theirs, and on a 640x400 screen at 192 dpi it was 648x666 device pixels, which
// no window manager could shrink, with the button below the screen's edge. Where the screen cannot hold
// them, the transcript keeps what fits, in whole lines, and scrolls; the entry field gives up as much of
// its width as the button needs to stay on the screen. Where the screen holds them, nothing changes.
#pragma once

class QLineEdit;
class QPlainTextEdit;
class QSize;
class QWidget;

// Sizes `caixa` and `campo`, in `janela`, to fit a window of at most `area` (device-independent pixels):
// `caixa_inteira`, which holds `linhas` lines, and `campo_inteiro` wherever they fit, less where they do
// not. Gives whether a size changed.
bool caber_na_area(QWidget& janela, QPlainTextEdit& caixa, QLineEdit& campo, const QSize& caixa_inteira, int linhas,
                   int campo_inteiro, const QSize& area);

// The room that `janela`'s screen leaves it: the available geometry, less the frame that the window
// manager puts around it, once known.
QSize area_na_tela(const QWidget& janela);

// Keeps `janela` within its screen from now on, as it is shown, moved to another screen, and as the
// screen's size or scale changes: the sizes that `caixa`, holding `linhas` lines, and `campo` have now are
// the full ones, given back wherever they fit.
void manter_na_tela(QWidget& janela, QPlainTextEdit& caixa, int linhas, QLineEdit& campo);
