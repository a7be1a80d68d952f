// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The desktop's light or dark colour scheme, which Qt reports from 6.5 on, where its platform theme
// learns it.
//
// Not every theme of Qt learns it, nor gives a palette of it. GNOME's, in Qt 6.8, takes the scheme
// from the GTK theme's name alone, which is "Adwaita" in light and dark alike, and keeps the light
// palette: only the title bar, which the desktop draws, turns dark. Where Qt reports no scheme, the
// window asks the desktop portal, as GNOME's later theme does. KDE's theme gives a dark palette of its
// own, and is left as it is.
#pragma once

class QWidget;

// Gives `janela` a dark palette while the desktop prefers dark and the application's palette is a light
// one, at once and whenever the preference changes, and its own palette back otherwise. With Qt 6.4,
// which has no colour schemes, it does nothing.
void seguir_esquema_de_cores(QWidget& janela);
