// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The entry field's limit, and a word when a paste meets it.
//
// Qt's line edit lays all its text out again on every change and keeps a step to undo for every character
// put in: a paste of 100 MB held the window for 22 s and took 4 GB. Its own limit (32,767 characters by
// default) cuts the rest of a paste off without a word. The entry field keeps a million characters and
// more, as many as the transcript is measured with, and says so in one line when a paste, a drop or a
// middle click brings more than there is room for.
#pragma once

#include <QtGlobal>

class QLineEdit;

// How many characters the entry field keeps: 2^20, laid out in about half a second.
inline constexpr int limite_da_entrada = 1 << 20;

// Gives `campo` that limit, and the word when a paste is cut to it.
void limitar_entrada(QLineEdit& campo);
