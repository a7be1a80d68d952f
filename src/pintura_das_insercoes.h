// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the transcript's view repaints of text added at its end: only what it shows of it.
#pragma once

class QPlainTextEdit;
class QString;

// Inserts the text at the end with a cursor of its own, lays out its new paragraphs for the scroll range,
// and repaints of the view only the part from where the text went in down, when the view shows it.
void inserir_no_fim(QPlainTextEdit& caixa, const QString& texto);
