// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the transcript's view repaints when text is added at its end. Qt's plain text view is right for a
// read-only transcript but for a few defaults, each mended in a unit of its own; this one mends its
// repainting of insertions. Its layout asks for the whole view to be repainted when more than one paragraph
// changes, which every insertion at the end of a transcript does, even when all of it lands below what the
// view shows.
#include "pintura_das_insercoes.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

void inserir_no_fim(QPlainTextEdit& caixa, const QString& texto)
{
    QTextDocument& documento = *caixa.document();
    QAbstractTextDocumentLayout& disposicao = *documento.documentLayout();
    QTextCursor fim(&documento);
    fim.movePosition(QTextCursor::End);
    const QTextBlock antigo_fim = fim.block();
    {
        // The layout's requests to repaint held back; what it says of its size is said once, below.
        const QSignalBlocker calada(&disposicao);
        fim.insertText(texto);
        // Laid out now, so that the scroll range counts every line of the new paragraphs.
        for (QTextBlock paragrafo = antigo_fim; paragrafo.isValid(); paragrafo = paragrafo.next()) {
            disposicao.blockBoundingRect(paragrafo);
        }
    }
    emit disposicao.documentSizeChanged(disposicao.documentSize());

    // The text went in at the old end, after every paragraph that the view shows above it, if any.
    QWidget& vista = *caixa.viewport();
    const QTextCursor ultimo_visivel = caixa.cursorForPosition(QPoint(0, vista.height() - 1));
    if (ultimo_visivel.blockNumber() >= antigo_fim.blockNumber()) {
        const int topo = std::max(0, caixa.cursorRect(QTextCursor(antigo_fim)).top());
        vista.update(0, topo, vista.width(), vista.height() - topo);
    }
}
