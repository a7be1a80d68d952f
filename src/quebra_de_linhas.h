// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The transcript's view's lines broken at word boundaries, or anywhere in a longer word, in time that grows
// with the text, whatever lays them out again.
#pragma once

class QPlainTextEdit;

// Gives the view a document of its own whose layout breaks its lines so. Called once, before any text goes in.
void instalar_quebra_de_linhas(QPlainTextEdit& caixa);
