// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// How the transcript's view paints the line below its last whole one. Qt's plain text view is right for a
// read-only transcript but for a few defaults, each mended in a unit of its own; this one mends its
// painting. It paints every line that reaches into its viewport: below the last line that fits whole, the
// top of the next one shows in the bottom margin, in every style but those that draw over that margin, at
// every scale, and more of it once the view has scrolled and the top margin is gone.
#include "corte_da_linha_partida.h"

#include "altura_da_linha.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

// Qt's view tells where its lines are on its viewport only to its subclasses. A pointer to a member named
// through this class is one to the view's own, and may be called on any view.
struct GeometriaDaVista : QPlainTextEdit {
    using QPlainTextEdit::blockBoundingRect;
    using QPlainTextEdit::contentOffset;
    using QPlainTextEdit::firstVisibleBlock;
};

// Where, on the viewport, the last line that fits whole ends, as Qt's view finds the lines that fit when it
// sets its scroll range: they end above the bottom margin and the viewport's last pixel row. A line is drawn
// where its paragraph starts and its own position within it say, as the view draws it.
qreal fim_das_linhas_inteiras(const QPlainTextEdit& vista)
{
    const qreal limite = vista.viewport()->height() - vista.document()->documentMargin() - 1;
    qreal topo = (vista.*(&GeometriaDaVista::contentOffset))().y();
    qreal fim = 0;
    for (QTextBlock paragrafo = (vista.*(&GeometriaDaVista::firstVisibleBlock))(); paragrafo.isValid();
         paragrafo = paragrafo.next()) {
        if (topo > limite) {
            return fim;
        }
        if (!paragrafo.isVisible()) {
            continue;
        }
        const QTextLayout& disposicao = *paragrafo.layout();
        for (int numero = 0; numero < disposicao.lineCount(); ++numero) {
            const QTextLine linha = disposicao.lineAt(numero);
            const qreal fundo = topo + linha.y() + altura_da_linha(linha);
            if (fundo > limite) {
                return fim;
            }
            fim = qMax(fim, fundo);
        }
        topo += (vista.*(&GeometriaDaVista::blockBoundingRect))(paragrafo).height();
    }
    return vista.viewport()->height();
}

// Paints the viewport's background, lets the view paint its lines, then paints the background again over
// all that lies below the last whole line, in device pixels wherever that falls at a fractional scale.
// Qt's own fill of the background would have Qt take the viewport for opaque and scroll it by moving its
// pixels, which would move that painted-over margin up into the lines. Qt paints only through a class.
class CorteDaLinhaPartida : public QObject {
public:
    explicit CorteDaLinhaPartida(QPlainTextEdit& vista) : QObject(&vista), vista(vista)
    {
        vista.viewport()->setAutoFillBackground(false);
    }

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override
    {
        if (evento->type() != QEvent::Paint || pintando) {
            return false;
        }
        QWidget& area = *vista.viewport();
        const QBrush fundo = area.palette().brush(area.backgroundRole());
        QPainter(&area).fillRect(area.rect(), fundo);
        pintando = true;
        QCoreApplication::sendEvent(alvo, evento);
        pintando = false;
        const qreal fim = fim_das_linhas_inteiras(vista);
        if (fim < area.height()) {
            QPainter(&area).fillRect(QRectF(0, fim, area.width(), area.height() - fim), fundo);
        }
        return true;
    }

private:
    QPlainTextEdit& vista;
    bool pintando = false;
};

}  // namespace

void instalar_corte_da_linha_partida(QPlainTextEdit& caixa)
{
    caixa.viewport()->installEventFilter(new CorteDaLinhaPartida(caixa));
}
