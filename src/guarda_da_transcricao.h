// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The transcript's view read-only, with a reading caret that the keys move, and no input let in: neither an
// input method's nor a zoom of its font; and editable for the moment of an insertion, its caret untouched.
#pragma once

class QPlainTextEdit;

// Keeps out, from now on, the input that Qt lets into a read-only view. Called once, before any text goes in.
void instalar_guarda_da_transcricao(QPlainTextEdit& caixa);

// Editable, for the one insertion that comes before tornar_somente_leitura: the caret stays as it was, shown
// or not, and nothing of the view is repainted for the switch.
void tornar_editavel(QPlainTextEdit& caixa);

// Read-only, with a reading caret that the keys move, and no input method. The caret stays as it was.
void tornar_somente_leitura(QPlainTextEdit& caixa);
