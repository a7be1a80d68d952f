// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The layouts of the transcript's paragraphs let go of where its view no longer needs them.
#pragma once

class QPlainTextEdit;

// Lets go of the layout of each paragraph that the view neither shows, nor reaches from what it shows, nor
// reads for its scroll range, back to the last one let go of, and keeps each paragraph's number of lines.
// A paragraph is laid out again, the same, when its box is asked for. Called after text is added at the end.
void soltar_disposicoes_fora_da_vista(QPlainTextEdit& caixa);
