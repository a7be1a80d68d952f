// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// When the transcript's view lets go of its paragraphs' layouts. Qt's plain text view is right for a
// read-only transcript but for a few defaults, each mended in a unit of its own; this one mends its keeping
// of layouts. Qt keeps, for good, the layout of every paragraph it has laid out, with its lines and the
// shaping of its text, which take more memory than the text itself; and it offers no way to drop one.
#include "soltura_das_disposicoes.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <QtGui/private/qtextdocument_p.h>

#include <algorithm>

namespace {

// Where the document keeps the paragraph's layout, made the first time that anything asks for it.
QTextLayout*& disposicao_guardada(const QTextBlock& paragrafo)
{
    return QTextDocumentPrivate::get(paragrafo)->blockMap().fragment(paragrafo.fragmentIndex())->layout;
}

}  // namespace

void soltar_disposicoes_fora_da_vista(QPlainTextEdit& caixa)
{
    QTextDocument& documento = *caixa.document();
    // The view reads up to a page of paragraphs at the end for its scroll range, and walks up to two pages
    // on from what it shows to place a caret or a box: each paragraph has at least one line.
    const int pagina = std::max(1, caixa.verticalScrollBar()->pageStep());
    const int primeiro = caixa.cursorForPosition(QPoint(0, 0)).blockNumber() - 2 * pagina - 1;
    const int ultimo =
        caixa.cursorForPosition(QPoint(0, caixa.viewport()->height() - 1)).blockNumber() + 2 * pagina + 1;
    QTextBlock paragrafo = documento.lastBlock();
    for (int i = 0; paragrafo.isValid() && i <= pagina; ++i) {
        paragrafo = paragrafo.previous();
    }
    // Those let go of before lie behind the first paragraph that has no layout.
    while (paragrafo.isValid()) {
        const int numero = paragrafo.blockNumber();
        if (primeiro <= numero && numero <= ultimo) {
            paragrafo = documento.findBlockByNumber(primeiro - 1);
            continue;
        }
        QTextLayout*& disposicao = disposicao_guardada(paragrafo);
        if (disposicao == nullptr) {
            break;
        }
        // Its number of lines stays with the paragraph, where the scroll range adds them up.
        delete disposicao;
        disposicao = nullptr;
        paragrafo = paragrafo.previous();
    }
}
