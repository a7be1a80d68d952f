// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// How the transcript's view lays out its lines and what input it keeps out. Qt's plain text view is right
// for a read-only transcript but for three defaults, each mended here:
// - its mode for breaking at word boundaries, or anywhere in a longer word, lays each line out by words
//   first and reads an unbroken run to its end before it breaks anywhere, so a long pasted word costs time
//   in the square of its length, on every new line and again whenever the font or the width changes;
// - read-only, it still lets input methods write into a view that can be selected, and lets Ctrl+wheel zoom
//   the font that the view's size is measured in;
// - it tells assistive technology of an insertion before laying it out, with U+2029 where its text reads
//   "\n";
// - it paints every line that reaches into its viewport: below the last line that fits whole, the top of
//   the next one shows in the bottom margin, in every style but those that draw over that margin, at every
//   scale, and more of it once the view has scrolled and the top margin is gone.
#include "transcricao.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QInputMethodQueryEvent>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>
#include <QtMath>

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

// How far down the next line starts: Qt's plain text layout rounds a negative leading up.
qreal altura_da_linha(const QTextLine& linha)
{
    return linha.height() + (linha.leading() < 0 ? qCeil(linha.leading()) : 0);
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

// Keeps out two kinds of input that Qt lets into a read-only view. Input methods write into a view that can
// be selected with the mouse, and would even replace a selection. Ctrl+wheel zooms the font that the view's
// 50 by 20 characters are measured in, and the next line appended would then move the view.
class GuardaDaTranscricao : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override
    {
        if (evento->type() == QEvent::InputMethod) {
            return true;
        }
        // Qt 6.4's view answers that it takes input methods even when it is read-only, and a desktop's input
        // method then engages and may swallow the keys that move the caret. The view answers the rest.
        if (evento->type() == QEvent::InputMethodQuery) {
            auto& pergunta = *static_cast<QInputMethodQueryEvent*>(evento);
            const bool respondida = static_cast<QObject*>(alvo)->event(&pergunta);
            if (pergunta.queries().testFlag(Qt::ImEnabled) &&
                !static_cast<QWidget*>(alvo)->testAttribute(Qt::WA_InputMethodEnabled)) {
                pergunta.setValue(Qt::ImEnabled, false);
            }
            return respondida;
        }
        return evento->type() == QEvent::Wheel &&
               static_cast<QWheelEvent*>(evento)->modifiers().testFlag(Qt::ControlModifier);
    }
};

}  // namespace

void preparar_transcricao(QPlainTextEdit& caixa)
{
    // A document of its own, made as the view makes its first, with the layout above.
    auto* documento = new QTextDocument(&caixa);
    auto* disposicao = new DisposicaoDaTranscricao(documento, caixa);
    disposicao->setPaintDevice(caixa.viewport());
    documento->setDocumentLayout(disposicao);
    documento->setDefaultFont(caixa.font());
    caixa.setDocument(documento);
    // acrescentar_ao_fim tells assistive technology of each insertion in the view's stead.
    for (QObject* filho : caixa.children()) {
        if (filho->inherits("QWidgetTextControl")) {
            QObject::disconnect(documento, &QTextDocument::contentsChange, filho, nullptr);
        }
    }

    auto* guarda = new GuardaDaTranscricao(&caixa);
    caixa.installEventFilter(guarda);
    caixa.viewport()->installEventFilter(guarda);
    caixa.viewport()->installEventFilter(new CorteDaLinhaPartida(caixa));
}

int altura_das_linhas(const QPlainTextEdit& caixa, int linhas)
{
    QTextLayout amostra(QStringLiteral("x"), caixa.font(), caixa.viewport());
    amostra.beginLayout();
    QTextLine linha = amostra.createLine();
    linha.setLeadingIncluded(true);
    amostra.endLayout();
    return qCeil(linhas * altura_da_linha(linha));
}

void acrescentar_ao_fim(QPlainTextEdit& caixa, const QString& texto)
{
    QTextDocument& documento = *caixa.document();
    QTextCursor fim(&documento);
    fim.movePosition(QTextCursor::End);
    const int inicio = fim.position();
    QTextBlock paragrafo = fim.block();
    fim.insertText(texto);

    for (; paragrafo.isValid(); paragrafo = paragrafo.next()) {
        documento.documentLayout()->blockBoundingRect(paragrafo);
    }
    // Told only now that the lines are laid out, and as the accessible text reads them back.
    QAccessibleInterface* leitura = QAccessible::queryAccessibleInterface(&caixa);
    if (leitura != nullptr && leitura->textInterface() != nullptr) {
        QAccessibleTextInsertEvent inserido(&caixa, inicio,
                                            leitura->textInterface()->text(inicio, documento.characterCount() - 1));
        QAccessible::updateAccessibility(&inserido);
    }
}

void tornar_somente_leitura(QPlainTextEdit& caixa)
{
    // Qt's read-only switch leaves only selection by mouse, and input methods enabled for it.
    caixa.setReadOnly(true);
    caixa.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    caixa.setAttribute(Qt::WA_InputMethodEnabled, false);
}
