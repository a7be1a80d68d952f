// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// How the transcript's view breaks its lines. Qt's plain text view is right for a read-only transcript but
// for a few defaults, each mended in a unit of its own; this one mends its line breaking. Its mode for
// breaking at word boundaries, or anywhere in a longer word, lays each line out by words first and reads an
// unbroken run to its end before it breaks anywhere, so a long pasted word costs time in the square of its
// length, on every new line and again whenever the font or the width changes.
#include "quebra_de_linhas.h"

#include "altura_da_linha.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

#include <limits>

namespace {

bool hangul(QChar caractere)
{
    const char16_t c = caractere.unicode();
    return (0x1100 <= c && c <= 0x11FF) || (0x3130 <= c && c <= 0x318F) || (0xA960 <= c && c <= 0xA97F) ||
           (0xAC00 <= c && c <= 0xD7A3) || (0xD7B0 <= c && c <= 0xD7FF);
}

// Qt's layout breaks Korean at spaces, as Korean is written, and not between syllables, where the line
// breaking rules of Unicode allow it: it takes Hangul for letters of a word, which break only beside an
// ideograph or kana.
bool quebra_que_o_qt_ve(QChar antes, QChar depois)
{
    if (!hangul(antes) && !hangul(depois)) {
        return true;
    }
    const QChar outro = hangul(antes) ? depois : antes;
    const QChar::Script escrita = outro.script();
    return escrita == QChar::Script_Han || escrita == QChar::Script_Hiragana || escrita == QChar::Script_Katakana;
}

// True when a word ends inside [inicio, fim] where Qt's layout would break it: a break opportunity that its
// layout sees too, or a space that may be broken.
bool palavra_termina_em(QTextBoundaryFinder& quebras, const QString& texto, int inicio, int fim)
{
    for (int posicao = inicio + 1; posicao <= fim; ++posicao) {
        const QChar antes = texto.at(posicao - 1);
        if (antes.isSpace() && antes.decompositionTag() != QChar::NoBreak) {
            return true;
        }
        quebras.setPosition(posicao);
        if (quebras.isAtBoundary() && (posicao == texto.size() || quebra_que_o_qt_ve(antes, texto.at(posicao)))) {
            return true;
        }
    }
    return false;
}

// True when Qt's layout may break the line at the position, after a character that is not a blank: breaking
// there by words then gives the same line as breaking anywhere.
bool quebra_depois_de_letra(QTextBoundaryFinder& quebras, const QString& texto, int posicao)
{
    if (posicao == texto.size()) {
        return true;
    }
    const QChar antes = texto.at(posicao - 1);
    quebras.setPosition(posicao);
    return !antes.isSpace() && quebras.isAtBoundary() && quebra_que_o_qt_ve(antes, texto.at(posicao));
}

// A line is first filled anywhere, which reads only what fits, and laid out again by words only when a word
// ends inside it, short of where it was filled; a word that does not fit the line by itself is then broken
// anywhere after all.
void quebrar_linha(QTextLayout& disposicao, QTextLine& linha, qreal largura, QTextBoundaryFinder& quebras,
                   const QString& texto)
{
    QTextOption opcao = disposicao.textOption();
    const auto dispor = [&](QTextOption::WrapMode modo) {
        opcao.setWrapMode(modo);
        disposicao.setTextOption(opcao);
        linha.setLineWidth(largura);
    };
    dispor(QTextOption::WrapAnywhere);
    const int inicio = linha.textStart();
    const int fim = inicio + linha.textLength();
    if (!quebra_depois_de_letra(quebras, texto, fim) && palavra_termina_em(quebras, texto, inicio, fim)) {
        dispor(QTextOption::WordWrap);
        if (linha.naturalTextWidth() > linha.width()) {
            dispor(QTextOption::WrapAnywhere);
        }
    }
}

// The width the view gives its text: that of its viewport. The view lays its viewport out only once it is
// shown; until then, the viewport is as large as the view's own size leaves room for.
qreal largura_da_vista(const QPlainTextEdit& vista)
{
    return vista.testAttribute(Qt::WA_PendingResizeEvent) ? vista.maximumViewportSize().width()
                                                          : vista.viewport()->width();
}

// Lays out one paragraph as Qt's plain text layout would, with the line breaking above.
void dispor_paragrafo(const QTextBlock& paragrafo, qreal largura_vista)
{
    const QTextDocument& documento = *paragrafo.document();
    const qreal margem = documento.documentMargin();
    const qreal largura = (largura_vista > 0 ? largura_vista : qreal(std::numeric_limits<int>::max())) - 2 * margem;
    const QString texto = paragrafo.text();
    QTextBoundaryFinder quebras(QTextBoundaryFinder::Line, texto);

    QTextLayout& disposicao = *paragrafo.layout();
    const QTextOption opcao = documento.defaultTextOption();
    disposicao.setTextOption(opcao);
    disposicao.beginLayout();
    qreal altura = 0;
    for (QTextLine linha = disposicao.createLine(); linha.isValid(); linha = disposicao.createLine()) {
        linha.setLeadingIncluded(true);
        quebrar_linha(disposicao, linha, largura, quebras, texto);
        linha.setPosition(QPointF(margem, altura));
        altura += altura_da_linha(linha);
    }
    disposicao.endLayout();
    disposicao.setTextOption(opcao);
    QTextBlock(paragrafo).setLineCount(paragrafo.isVisible() ? disposicao.lineCount() : 0);
}

// Qt's view, its cursors and its accessibility ask a paragraph for its rectangle before they read its lines,
// and Qt's layout lays out there a paragraph that has none: a new one, or any after a change of font, style
// or width. This one lays it out first, with the line breaking above. Qt takes a layout only as a class.
class DisposicaoDaTranscricao : public QPlainTextDocumentLayout {
public:
    DisposicaoDaTranscricao(QTextDocument* documento, const QPlainTextEdit& vista)
        : QPlainTextDocumentLayout(documento), vista(vista)
    {
    }

    QRectF blockBoundingRect(const QTextBlock& paragrafo) const override
    {
        if (paragrafo.isValid() && paragrafo.layout()->lineCount() == 0) {
            const int linhas = document()->lineCount();
            dispor_paragrafo(paragrafo, largura_da_vista(vista));
            // The view's scroll range follows the number of lines, as after Qt's own layout.
            if (document()->lineCount() != linhas) {
                emit const_cast<DisposicaoDaTranscricao*>(this)->documentSizeChanged(documentSize());
            }
        }
        return QPlainTextDocumentLayout::blockBoundingRect(paragrafo);
    }

private:
    const QPlainTextEdit& vista;
};

}  // namespace

void instalar_quebra_de_linhas(QPlainTextEdit& caixa)
{
    // A document of its own, made as the view makes its first, with the layout above.
    auto* documento = new QTextDocument(&caixa);
    auto* disposicao = new DisposicaoDaTranscricao(documento, caixa);
    disposicao->setPaintDevice(caixa.viewport());
    documento->setDocumentLayout(disposicao);
    documento->setDefaultFont(caixa.font());
    caixa.setDocument(documento);
}
