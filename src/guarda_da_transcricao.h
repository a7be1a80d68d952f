// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The transcript's view read-only, with a reading caret that the keys move, and no input let in: neither an
// input method's nor a zoom of its font.
#pragma once

class QPlainTextEdit;

// Keeps out, from now on, the input that Qt lets into a read-only view. Called once, before any text goes in.
void instalar_guarda_da_transcricao(QPlainTextEdit& caixa);

// Read-only, with a reading caret that the keys move, and no input method.
void tornar_somente_leitura(QPlainTextEdit& caixa);
