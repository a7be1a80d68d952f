// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What screen readers, magnifiers and a review of the screen read of the transcript's view.
#pragma once

class QAccessibleInterface;
class QPlainTextEdit;

// The accessible interface of a read-only plain text view, for Qt's accessibility factory to hand out.
QAccessibleInterface* criar_leitura_da_transcricao(QPlainTextEdit* caixa);
