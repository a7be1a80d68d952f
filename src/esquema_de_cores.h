// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The desktop's light or dark colour scheme, which Qt reports from 6.5 on.
//
// Not every platform theme of Qt gives a palette of the scheme it reports. GNOME's, in Qt 6.8, learns
// the desktop's preference from the desktop portal after the application's palette has been made, and
// keeps that light palette when the preference turns out to be dark: only the title bar, which the
// desktop draws, turns dark. KDE's gives its own dark palette, and is left as it is.
#pragma once

class QWidget;

// Gives `janela` a dark palette while the desktop prefers dark and the application's palette is a light
// one, at once and whenever the preference changes, and its own palette back otherwise. With Qt 6.4,
// which reports no scheme, it does nothing.
void seguir_esquema_de_cores(QWidget& janela);
