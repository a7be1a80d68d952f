// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The transcript's text view as the program needs it from Qt's plain text view: its lines broken at word
// boundaries in time that grows with the text, whatever lays them out again; its height in lines as the
// lines are laid out; a read-only state that keeps a reading caret and lets no input in; and a way to add
// text at its end that leaves the view where it is.
#pragma once

// The way to add text at the end, and the read-only state, come with the mends they belong to.
#include "anuncio_das_insercoes.h"
#include "guarda_da_transcricao.h"

class QPlainTextEdit;

// Gives the view its line breaking and its guard against input. Called once, before any text goes in.
void preparar_transcricao(QPlainTextEdit& caixa);

// The height, in pixels, that this many lines of the view's font take as the view lays them out.
int altura_das_linhas(const QPlainTextEdit& caixa, int linhas);
