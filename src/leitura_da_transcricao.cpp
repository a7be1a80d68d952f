// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What assistive technology reads of a read-only plain text view: its text line by line, the reading caret,
// and where each character is painted, for magnifiers and a review of the screen. Qt's own interface for
// the view lets assistive technology insert, delete and replace text even when the view is read-only, and
// places every paragraph at the top of the view. Qt takes such an interface only as a class of this shape.
#include "leitura_da_transcricao.h"

#include <QAccessibleWidget>
#include <QGlyphRun>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

class LeituraDaTranscricao : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LeituraDaTranscricao(QPlainTextEdit* caixa) : QAccessibleWidget(caixa, QAccessible::EditableText) {}

    // The view's name and description, beside the text of its own.
    using QAccessibleWidget::text;

    void* interface_cast(QAccessible::InterfaceType tipo) override
    {
        if (tipo == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(tipo);
    }

    QAccessible::State state() const override
    {
        QAccessible::State estado = QAccessibleWidget::state();
        estado.readOnly = true;
        estado.multiLine = true;
        estado.selectableText = true;
        return estado;
    }

    void selection(int indice, int* inicio, int* fim) const override
    {
        const QTextCursor cursor = caixa().textCursor();
        const bool existe = indice == 0 && cursor.hasSelection();
        *inicio = existe ? cursor.selectionStart() : 0;
        *fim = existe ? cursor.selectionEnd() : 0;
    }

    int selectionCount() const override { return caixa().textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int inicio, int fim) override { setSelection(0, inicio, fim); }

    void removeSelection(int indice) override
    {
        if (indice == 0) {
            QTextCursor cursor = caixa().textCursor();
            cursor.clearSelection();
            caixa().setTextCursor(cursor);
        }
    }

    void setSelection(int indice, int inicio, int fim) override
    {
        if (indice == 0) {
            QTextCursor cursor = cursor_em(inicio);
            cursor.setPosition(limitar(fim), QTextCursor::KeepAnchor);
            caixa().setTextCursor(cursor);
        }
    }

    int cursorPosition() const override { return caixa().textCursor().position(); }
    void setCursorPosition(int posicao) override { caixa().setTextCursor(cursor_em(posicao)); }

    // Read paragraph by paragraph: a cursor would find the x of each end on its line, laying it out first.
    QString text(int inicio, int fim) const override
    {
        inicio = limitar(inicio);
        fim = limitar(fim);
        QString texto;
        for (QTextBlock paragrafo = caixa().document()->findBlock(inicio);
             paragrafo.isValid() && paragrafo.position() < fim; paragrafo = paragrafo.next()) {
            const int de = std::max(inicio, paragrafo.position()) - paragrafo.position();
            const int ate = std::min(fim, paragrafo.position() + paragrafo.length()) - paragrafo.position();
            const int ate_o_texto = std::min(ate, paragrafo.length() - 1);
            texto += QStringView(paragrafo.text()).mid(de, ate_o_texto - de);
            if (ate > ate_o_texto) {
                texto += u'\n';
            }
        }
        return texto;
    }

    QString textBeforeOffset(int posicao, QAccessible::TextBoundaryType fronteira, int* inicio, int* fim) const override
    {
        const int comeco = limites(posicao, fronteira).first;
        if (comeco <= 0) {
            *inicio = *fim = 0;
            return {};
        }
        return textAtOffset(comeco - 1, fronteira, inicio, fim);
    }

    QString textAfterOffset(int posicao, QAccessible::TextBoundaryType fronteira, int* inicio, int* fim) const override
    {
        const int seguinte = limites(posicao, fronteira).second;
        if (seguinte >= characterCount()) {
            *inicio = *fim = characterCount();
            return {};
        }
        return textAtOffset(seguinte, fronteira, inicio, fim);
    }

    QString textAtOffset(int posicao, QAccessible::TextBoundaryType fronteira, int* inicio, int* fim) const override
    {
        std::tie(*inicio, *fim) = limites(posicao, fronteira);
        return text(*inicio, *fim);
    }

    int characterCount() const override { return caixa().document()->characterCount() - 1; }

    // The box of the character's grapheme on the screen: where its glyphs are painted, whichever way its text
    // runs, on the row where its line is painted. Past the last character, and on an empty line, where the
    // caret stands on no character, the box is the caret as the view paints it: a magnifier follows the caret
    // by this box, and passes over an empty one.
    QRect characterRect(int posicao) const override
    {
        if (posicao < 0 || posicao > characterCount()) {
            return {};
        }
        const QTextBlock paragrafo = caixa().document()->findBlock(posicao);
        if (posicao == characterCount() || paragrafo.length() == 1) {
            const QRect caret = caixa().cursorRect(cursor_em(posicao));
            return {caixa().viewport()->mapToGlobal(caret.topLeft()), QSize(caixa().cursorWidth(), caret.height())};
        }
        const QPoint origem = origem_do_paragrafo(paragrafo);
        const QTextLayout& disposicao = *paragrafo.layout();
        const int depois = disposicao.nextCursorPosition(posicao - paragrafo.position());
        const int grafema = disposicao.previousCursorPosition(depois);
        const QRect na_vista = caixa_do_grafema(disposicao, grafema, depois).translated(origem).toAlignedRect();
        return {caixa().viewport()->mapToGlobal(na_vista.topLeft()), na_vista.size()};
    }

    int offsetAtPoint(const QPoint& ponto) const override
    {
        const QPoint local = caixa().viewport()->mapFromGlobal(ponto);
        if (!caixa().viewport()->rect().contains(local)) {
            return -1;
        }
        const QTextCursor perto = caixa().cursorForPosition(local);
        const QTextBlock paragrafo = perto.block();
        const QPointF no_paragrafo = local - origem_do_paragrafo(paragrafo);
        const QTextLayout& disposicao = *paragrafo.layout();
        QTextLine linha = disposicao.lineForTextPosition(perto.positionInBlock());
        // The caret position at the end of a wrapped line is also the next line's start: the point tells which.
        if (linha.lineNumber() > 0 && no_paragrafo.y() < linha.y()) {
            linha = disposicao.lineAt(linha.lineNumber() - 1);
        }
        // Qt finds the character under a glyph; a tab has none, so its box is looked for on the line.
        const int sob_o_ponto = linha.xToCursor(no_paragrafo.x(), QTextLine::CursorOnCharacter);
        const auto contem = [&](int grafema) {
            const QRectF caixa = caixa_do_grafema(disposicao, grafema, disposicao.nextCursorPosition(grafema));
            return caixa.left() <= no_paragrafo.x() && no_paragrafo.x() < caixa.right();
        };
        if (!contem(sob_o_ponto)) {
            const int fim = linha.textStart() + linha.textLength();
            for (int grafema = linha.textStart(); grafema < fim; grafema = disposicao.nextCursorPosition(grafema)) {
                if (contem(grafema)) {
                    return paragrafo.position() + grafema;
                }
            }
        }
        return paragrafo.position() + sob_o_ponto;
    }

    // Brings the text's first line into view without moving the caret.
    void scrollToSubstring(int inicio, int /*fim*/) override
    {
        const QTextCursor cursor = cursor_em(inicio);
        const QTextBlock paragrafo = cursor.block();
        const int linha = paragrafo.firstLineNumber() +
                          paragrafo.layout()->lineForTextPosition(cursor.positionInBlock()).lineNumber();
        QScrollBar& barra = *caixa().verticalScrollBar();
        if (linha < barra.value()) {
            barra.setValue(linha);
        } else if (linha >= barra.value() + barra.pageStep()) {
            barra.setValue(linha - barra.pageStep() + 1);
        }
    }

    // The transcript is plain text: one run with no attributes.
    QString attributes(int /*posicao*/, int* inicio, int* fim) const override
    {
        *inicio = 0;
        *fim = characterCount();
        return {};
    }

private:
    QPlainTextEdit& caixa() const { return *static_cast<QPlainTextEdit*>(widget()); }
    int limitar(int posicao) const { return std::clamp(posicao, 0, characterCount()); }

    QTextCursor cursor_em(int posicao) const
    {
        QTextCursor cursor(caixa().document());
        cursor.setPosition(limitar(posicao));
        return cursor;
    }

    // The box of the grapheme [inicio, fim) in its paragraph's layout: its glyphs, or for a tab, which has
    // none, the room it takes up to the next character.
    static QRectF caixa_do_grafema(const QTextLayout& disposicao, int inicio, int fim)
    {
        const QTextLine linha = disposicao.lineForTextPosition(inicio);
        QRectF glifos;
        for (const QGlyphRun& corrida : linha.glyphRuns(inicio, fim - inicio)) {
            glifos |= corrida.boundingRect();
        }
        qreal esquerda = glifos.left();
        qreal direita = glifos.right();
        if (glifos.isNull()) {
            esquerda = linha.cursorToX(inicio);
            direita = linha.cursorToX(fim);
            if (esquerda > direita) {
                std::swap(esquerda, direita);
            }
        }
        return {QPointF(esquerda, linha.y()), QPointF(direita, linha.y() + linha.height())};
    }

    // Where the paragraph's layout has its origin in the viewport, as the view paints it. The view places
    // its caret there, at the x its first line gives the paragraph's start.
    QPoint origem_do_paragrafo(const QTextBlock& paragrafo) const
    {
        const QRect caret = caixa().cursorRect(QTextCursor(paragrafo));
        const QTextLine primeira = paragrafo.layout()->lineAt(0);
        return {qRound(caret.x() - primeira.cursorToX(0)), qRound(caret.y() - primeira.y())};
    }

    // The piece of text around the position, as assistive technology counts pieces: a line, like a sentence,
    // runs up to where the next one starts, over the blank at which it wraps, the line break that ends its
    // paragraph or the blanks after a sentence, and a screen reader looks for the next one at its end. Qt's
    // helper ends a line before its blank or line break, so that the next line looked for there is the same
    // line, and leaves a sentence of blanks between two sentences, on which a reading aloud stops.
    std::pair<int, int> limites(int posicao, QAccessible::TextBoundaryType fronteira) const
    {
        const auto em_branco = [this](int p) {
            return p >= characterCount() || caixa().document()->characterAt(p).isSpace();
        };
        switch (fronteira) {
        case QAccessible::LineBoundary:
            return {QAccessible::qAccessibleTextBoundaryHelper(cursor_em(posicao), fronteira).first,
                    inicio_da_linha_seguinte(posicao)};
        case QAccessible::SentenceBoundary: {
            int frase = limitar(posicao);
            while (frase > 0 && em_branco(frase)) {
                --frase;
            }
            auto [comeco, final] = QAccessible::qAccessibleTextBoundaryHelper(cursor_em(frase), fronteira);
            while (final < characterCount() && em_branco(final)) {
                ++final;
            }
            return {comeco, final};
        }
        default:
            return QAccessible::qAccessibleTextBoundaryHelper(cursor_em(posicao), fronteira);
        }
    }

    // Where the screen line after the one that holds the position starts, or the end of the text.
    int inicio_da_linha_seguinte(int posicao) const
    {
        const QTextCursor cursor = cursor_em(posicao);
        const QTextBlock paragrafo = cursor.block();
        caixa().document()->documentLayout()->blockBoundingRect(paragrafo);
        const QTextLayout& disposicao = *paragrafo.layout();
        const QTextLine linha = disposicao.lineForTextPosition(cursor.positionInBlock());
        if (linha.isValid() && linha.lineNumber() + 1 < disposicao.lineCount()) {
            return paragrafo.position() + disposicao.lineAt(linha.lineNumber() + 1).textStart();
        }
        return paragrafo.next().isValid() ? paragrafo.next().position() : characterCount();
    }
};

}  // namespace

QAccessibleInterface* criar_leitura_da_transcricao(QPlainTextEdit* caixa)
{
    return new LeituraDaTranscricao(caixa);
}
