// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main.h"

#include "respostas.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QDirIterator>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <limits>
#include <tuple>

QWidget* janela = nullptr;
QPlainTextEdit* caixa_mensagens = nullptr;
QWidget* frame_entrada = nullptr;
QLineEdit* entrada = nullptr;
QPushButton* botao_processar = nullptr;

namespace {

constexpr int colunas_mensagens = 50;
constexpr int linhas_mensagens = 20;
constexpr int colunas_entrada = 40;
constexpr int colunas_botao = 10;
constexpr int espaco_em_volta_da_linha = 10;  // pixels above the input row, and as many below it
constexpr int espaco_ao_lado_da_entrada = 5;  // pixels left and right of the entry field

// QLineEdit keeps its text this many pixels clear of its frame on either side.
constexpr int margem_texto_entrada = 2;

// Sizes in characters and lines follow the widget's own font: its average character width and its
// line height. Around that text area each widget adds its frame and margins.

QSize tamanho_caixa(const QPlainTextEdit& caixa, int colunas, int linhas)
{
    const QFontMetrics medida(caixa.font());
    const int borda = 2 * (caixa.frameWidth() + qRound(caixa.document()->documentMargin()));
    // QPlainTextEdit counts the last pixel row of its viewport out of the visible area; without it,
    // the twentieth line would leave one line to scroll.
    const int fileira_oculta = 1;
    return {colunas * medida.averageCharWidth() + borda, linhas * medida.lineSpacing() + borda + fileira_oculta};
}

int largura_entrada(const QLineEdit& campo, int colunas)
{
    const QFontMetrics medida(campo.font());
    const QMargins texto = campo.textMargins();
    QStyleOptionFrame opcao;
    opcao.initFrom(&campo);
    opcao.lineWidth = campo.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcao, &campo);
    const QSize conteudo(colunas * medida.averageCharWidth() + 2 * margem_texto_entrada + texto.left() + texto.right(),
                         medida.height());
    return campo.style()->sizeFromContents(QStyle::CT_LineEdit, &opcao, conteudo, &campo).width();
}

int largura_botao(const QPushButton& botao, int colunas)
{
    const QFontMetrics medida(botao.font());
    // Without its label the style adds only frame and margins: with it, some styles widen every
    // labelled button to a floor of their own, wider than the characters asked for.
    QStyleOptionButton opcao;
    opcao.initFrom(&botao);
    const QSize conteudo(colunas * medida.averageCharWidth(), medida.height());
    return botao.style()->sizeFromContents(QStyle::CT_PushButton, &opcao, conteudo, &botao).width();
}

// The transcript's paragraphs wrap at word boundaries, and a word longer than the line is broken wherever it
// must be. Qt's own mode for that lays each line out by words first, reading an unbroken run to its end
// before it falls back to breaking anywhere, so one long pasted word costs time in the square of its length.
// Each new paragraph is laid out here instead, line by line: a line is first filled anywhere, which reads
// only what fits, and laid out again by words only when a word ends inside it.

// True when a word ends inside [inicio, fim]: a break opportunity, or a space that may be broken.
bool palavra_termina_em(QTextBoundaryFinder& quebras, const QString& texto, int inicio, int fim)
{
    for (int posicao = inicio + 1; posicao <= fim; ++posicao) {
        quebras.setPosition(posicao);
        if (quebras.isAtBoundary()) {
            return true;
        }
        const QChar caractere = texto.at(posicao - 1);
        if (caractere.isSpace() && caractere.decompositionTag() != QChar::NoBreak) {
            return true;
        }
    }
    return false;
}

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
    if (palavra_termina_em(quebras, texto, inicio, inicio + linha.textLength())) {
        dispor(QTextOption::WordWrap);
        if (linha.naturalTextWidth() > linha.width()) {
            dispor(QTextOption::WrapAnywhere);
        }
    }
}

// Lays out one paragraph as the plain text layout would, with the line breaking above.
void dispor_paragrafo(QTextBlock paragrafo, const QPlainTextDocumentLayout& disposicao_documento)
{
    const QTextDocument& documento = *paragrafo.document();
    const qreal margem = documento.documentMargin();
    // The width the view gave its layout; none before the view is first laid out.
    const qreal largura_texto = disposicao_documento.frameBoundingRect(nullptr).width();
    const qreal largura = (largura_texto > 0 ? largura_texto : qreal(std::numeric_limits<int>::max())) - 2 * margem;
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
        altura += linha.height();
        if (linha.leading() < 0) {
            altura += qCeil(linha.leading());
        }
    }
    disposicao.endLayout();
    disposicao.setTextOption(opcao);
    paragrafo.setLineCount(paragrafo.isVisible() ? disposicao.lineCount() : 0);
}

// Inserts the text at the end of the transcript and lays out the paragraphs it makes. While the text goes in,
// the view is kept from asking the document's layout for them, which would lay them out Qt's way first; it
// is told of the new size once they are laid out.
void acrescentar_ao_fim(const QString& texto)
{
    QTextDocument& documento = *caixa_mensagens->document();
    auto& disposicao = *qobject_cast<QPlainTextDocumentLayout*>(documento.documentLayout());
    {
        const QSignalBlocker calada(disposicao);
        // A cursor of its own at the end: the view, the widget's cursor and any selection stay as they are.
        QTextCursor fim(&documento);
        fim.movePosition(QTextCursor::End);
        QTextBlock paragrafo = fim.block();
        fim.insertText(texto);
        for (; paragrafo.isValid(); paragrafo = paragrafo.next()) {
            dispor_paragrafo(paragrafo, disposicao);
        }
    }
    emit disposicao.documentSizeChanged(disposicao.documentSize());
    emit disposicao.update();
}

// Qt lets no exception cross its event loop, so a failure that escapes a click ends that click here,
// with one line on standard error, and the window goes on.
void ao_clicar()
{
    try {
        processar_entrada();
    } catch (const std::exception& falha) {
        std::cerr << "ombrelix: " << falha.what() << '\n';
    } catch (...) {
        std::cerr << "ombrelix: unknown failure\n";
    }
}

// Screen readers read the transcript through this interface: its text, the reading caret and where each
// character is painted. Qt's own interface for a plain text view lets assistive technology insert, delete and
// replace text even when the view is read-only, and places every paragraph at the top of the view. Qt takes
// such an interface only as a class of this shape.
class LeituraDaTranscricao : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LeituraDaTranscricao(QPlainTextEdit* caixa) : QAccessibleWidget(caixa, QAccessible::EditableText) {}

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

    QString text(int inicio, int fim) const override
    {
        QTextCursor cursor = cursor_em(inicio);
        cursor.setPosition(limitar(fim), QTextCursor::KeepAnchor);
        return cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n');
    }

    QString textBeforeOffset(int posicao, QAccessible::TextBoundaryType fronteira, int* inicio, int* fim) const override
    {
        const auto [comeco, _] = QAccessible::qAccessibleTextBoundaryHelper(cursor_em(posicao), fronteira);
        if (comeco <= 0) {
            *inicio = *fim = 0;
            return {};
        }
        return textAtOffset(comeco - 1, fronteira, inicio, fim);
    }

    QString textAfterOffset(int posicao, QAccessible::TextBoundaryType fronteira, int* inicio, int* fim) const override
    {
        const auto [_, final] = QAccessible::qAccessibleTextBoundaryHelper(cursor_em(posicao), fronteira);
        if (final >= characterCount()) {
            *inicio = *fim = characterCount();
            return {};
        }
        return textAtOffset(final, fronteira, inicio, fim);
    }

    QString textAtOffset(int posicao, QAccessible::TextBoundaryType fronteira, int* inicio, int* fim) const override
    {
        std::tie(*inicio, *fim) = QAccessible::qAccessibleTextBoundaryHelper(cursor_em(posicao), fronteira);
        return text(*inicio, *fim);
    }

    int characterCount() const override { return caixa().document()->characterCount() - 1; }

    // The character's box on the screen, on the row where its line is painted.
    QRect characterRect(int posicao) const override
    {
        if (posicao < 0 || posicao >= characterCount()) {
            return {};
        }
        QRect caixa_do_caractere = caixa().cursorRect(cursor_em(posicao));
        caixa_do_caractere.setWidth(QFontMetrics(caixa().font()).horizontalAdvance(text(posicao, posicao + 1)));
        caixa_do_caractere.moveTo(caixa().viewport()->mapToGlobal(caixa_do_caractere.topLeft()));
        return caixa_do_caractere;
    }

    int offsetAtPoint(const QPoint& ponto) const override
    {
        const QPoint local = caixa().viewport()->mapFromGlobal(ponto);
        if (!caixa().viewport()->rect().contains(local)) {
            return -1;
        }
        // The nearest caret position lies after the character when the point is on its right half.
        const int posicao = caixa().cursorForPosition(local).position();
        return posicao > 0 && characterRect(posicao - 1).contains(ponto) ? posicao - 1 : posicao;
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
};

// Keeps out of the message area two kinds of input that Qt lets in while it is read-only. Input methods
// write into a view that can be selected with the mouse, and would even replace a selection. Ctrl+wheel
// zooms the font that the area's 50 by 20 characters are measured in, and Qt then lays every paragraph out
// again its own way, slowly for a long word, and moves the view at the next line appended.
class GuardaDaTranscricao : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* /*alvo*/, QEvent* evento) override
    {
        if (evento->type() == QEvent::InputMethod) {
            return true;
        }
        return evento->type() == QEvent::Wheel &&
               static_cast<QWheelEvent*>(evento)->modifiers().testFlag(Qt::ControlModifier);
    }
};

// Read-only, the message area keeps a reading caret that the keys move and screen readers follow; Qt's
// read-only switch leaves only selection by mouse.
void tornar_somente_leitura()
{
    caixa_mensagens->setReadOnly(true);
    caixa_mensagens->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

// Screen readers announce a plain top-level widget as a bare area; janela is the program's window.
QAccessibleInterface* acessibilidade_da_janela(const QString& /*classe*/, QObject* objeto)
{
    if (objeto == nullptr) {
        return nullptr;
    }
    if (objeto == janela) {
        return new QAccessibleWidget(janela, QAccessible::Window);
    }
    if (objeto == caixa_mensagens) {
        return new LeituraDaTranscricao(caixa_mensagens);
    }
    return nullptr;
}

}  // namespace

void construir_janela()
{
    QAccessible::installFactory(acessibilidade_da_janela);
    janela = new QWidget;
    janela->setWindowTitle(QStringLiteral("Quorvel AI - Kestrune"));
    auto* coluna = new QVBoxLayout(janela);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    caixa_mensagens = new QPlainTextEdit(janela);
    caixa_mensagens->setAccessibleName(QStringLiteral("Conversation"));
    caixa_mensagens->setAccessibleDescription(QStringLiteral("Your lines and Ombrelix's replies"));
    caixa_mensagens->setUndoRedoEnabled(false);  // nothing is ever taken back, so no history is kept
    caixa_mensagens->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    caixa_mensagens->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    caixa_mensagens->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* guarda = new GuardaDaTranscricao(caixa_mensagens);
    caixa_mensagens->installEventFilter(guarda);
    caixa_mensagens->viewport()->installEventFilter(guarda);
    caixa_mensagens->setFixedSize(tamanho_caixa(*caixa_mensagens, colunas_mensagens, linhas_mensagens));
    coluna->addWidget(caixa_mensagens, 0, Qt::AlignHCenter);

    frame_entrada = new QWidget(janela);
    frame_entrada->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    coluna->addSpacing(espaco_em_volta_da_linha);
    coluna->addWidget(frame_entrada, 0, Qt::AlignHCenter);
    coluna->addSpacing(espaco_em_volta_da_linha);
    coluna->addStretch();  // a taller window leaves its extra space empty, below the rows
    auto* linha = new QHBoxLayout(frame_entrada);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);

    entrada = new QLineEdit(frame_entrada);
    entrada->setAccessibleName(QStringLiteral("Message to Ombrelix"));
    entrada->setMaxLength(std::numeric_limits<int>::max());  // the whole line is read, however long
    entrada->setFixedWidth(largura_entrada(*entrada, colunas_entrada));
    linha->addSpacing(espaco_ao_lado_da_entrada);
    linha->addWidget(entrada);
    linha->addSpacing(espaco_ao_lado_da_entrada);

    botao_processar = new QPushButton(QStringLiteral("Enviar"), frame_entrada);
    botao_processar->setFixedWidth(largura_botao(*botao_processar, colunas_botao));
    QObject::connect(botao_processar, &QPushButton::clicked, ao_clicar);
    linha->addWidget(botao_processar);

    exibir_mensagem(QStringLiteral("Hi! I'm available to reply your qustions at any time!.\n"));
    // The greeting went in where the reading caret was; the caret goes back to the start, where reading
    // begins, and later lines go in after it.
    caixa_mensagens->moveCursor(QTextCursor::Start);
}

void exibir_mensagem(const QString& mensagem)
{
    caixa_mensagens->setReadOnly(false);
    acrescentar_ao_fim(mensagem + u'\n');
    tornar_somente_leitura();
}

#ifndef OMBRELIX_SEM_MAIN
int main(int argc, char* argv[])
{
    QApplication aplicacao(argc, argv);
#ifdef OMBRELIX_ID
    // The desktop matches the window to its launcher by the desktop entry's id: the class of WM_CLASS
    // on X11, the app_id on Wayland.
    QApplication::setApplicationName(QStringLiteral(OMBRELIX_ID));
    QApplication::setDesktopFileName(QStringLiteral(OMBRELIX_ID));
    // The icon is built in, as PNG at the hicolor theme's sizes up to 64 pixels, which Qt reads without a
    // plugin as it cannot read SVG. No icon theme is searched, and the format is given rather than guessed
    // by loading every image plugin: either one made the window open a tenth to a third later.
    QIcon icone;
    for (QDirIterator png(QStringLiteral(":/icons"), QDir::Files, QDirIterator::Subdirectories); png.hasNext();) {
        QImageReader leitor(png.next(), "png");
        leitor.setAutoDetectImageFormat(false);
        icone.addPixmap(QPixmap::fromImage(leitor.read()));
    }
    QApplication::setWindowIcon(icone);
#endif
    construir_janela();
    janela->show();
    const int estado = QApplication::exec();
    delete janela;
    // Qt 6.4 can deadlock on Wayland while QApplication closes its connection to the compositor, with the
    // window already gone. Nothing is kept between runs, so there the program ends without that teardown.
    if (QGuiApplication::platformName().startsWith(u"wayland")) {
        std::fflush(nullptr);
        std::_Exit(estado);
    }
    return estado;
}
#endif
