// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's fixed sizes, given up where its screen cannot hold them, and given back where it can.
#include "janela_na_tela.h"

#include "transcricao.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextDocument>
#include <QWidget>
#include <QWindow>

bool caber_na_area(QWidget& janela, QPlainTextEdit& caixa, QLineEdit& campo, const QSize& caixa_inteira, int linhas,
                   int campo_inteiro, const QSize& area)
{
    // What the window holds beside the transcript, and the entry row beside the entry field, as laid out
    // around their sizes of now.
    const int altura_em_volta = janela.minimumSizeHint().height() - caixa.minimumHeight();
    const QWidget* linha = campo.parentWidget();
    const int largura_ao_lado = linha != nullptr ? linha->minimumSizeHint().width() - campo.minimumWidth() : 0;

    // The transcript shrinks by whole lines, so that the last on view is never cut, down to one.
    const int borda_vertical = caixa_inteira.height() - altura_das_linhas(caixa, linhas);
    const int altura_livre = area.height() - altura_em_volta;
    int linhas_na_tela = linhas;
    while (caixa_inteira.height() > altura_livre && linhas_na_tela > 1 &&
           altura_das_linhas(caixa, linhas_na_tela) + borda_vertical > altura_livre) {
        --linhas_na_tela;
    }
    const int altura =
        linhas_na_tela == linhas ? caixa_inteira.height() : altura_das_linhas(caixa, linhas_na_tela) + borda_vertical;
    // Its text wraps in whatever width is left, of one character at least.
    const int borda_horizontal = 2 * (caixa.frameWidth() + qRound(caixa.document()->documentMargin()));
    const int largura =
        qBound(borda_horizontal + QFontMetrics(caixa.font()).averageCharWidth(), area.width(), caixa_inteira.width());
    const int campo_largura =
        qBound(qMin(campo.minimumSizeHint().width(), campo_inteiro), area.width() - largura_ao_lado, campo_inteiro);

    const QSize caixa_nova(largura, altura);
    const bool mudou = caixa.minimumSize() != caixa_nova || campo.minimumWidth() != campo_largura;
    if (caixa.minimumSize() != caixa_nova) {
        caixa.setFixedSize(caixa_nova);
    }
    if (campo.minimumWidth() != campo_largura) {
        campo.setFixedWidth(campo_largura);
    }
    return mudou;
}

QSize area_na_tela(const QWidget& janela)
{
    const QWindow* janela_qt = janela.windowHandle();
    const QScreen* tela = janela_qt != nullptr ? janela_qt->screen() : janela.screen();
    if (tela == nullptr) {
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    }
    QSize area = tela->availableGeometry().size();
    if (janela_qt != nullptr) {
        const QMargins moldura = janela_qt->frameMargins();
        area -= QSize(moldura.left() + moldura.right(), moldura.top() + moldura.bottom());
    }
    return area;
}

namespace {

// Sizes the window again each time it is shown or moved (the frame's size is known once the window
// manager has put it around the window, which moves it), and each time its screen changes or changes
// its size or scale. Qt tells of screens only by signals, and of a window's showing only by its events.
class VigiaDaTela : public QObject {
public:
    VigiaDaTela(QWidget& janela, QPlainTextEdit& caixa, int linhas, QLineEdit& campo)
        : QObject(&janela), janela(janela), caixa(caixa), campo(campo), linhas(linhas),
          caixa_inteira(caixa.minimumSize()), campo_inteiro(campo.minimumWidth())
    {
        janela.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (objeto == &janela && (evento->type() == QEvent::Show || evento->type() == QEvent::Move)) {
            seguir_a_tela();
            ajustar();
        }
        return false;
    }

private:
    void seguir_a_tela()
    {
        QWindow* janela_qt = janela.windowHandle();
        if (janela_qt == nullptr) {
            return;
        }
        if (janela_qt != janela_seguida) {
            janela_seguida = janela_qt;
            connect(janela_qt, &QWindow::screenChanged, this, [this] {
                seguir_a_tela();
                ajustar();
            });
        }
        QScreen* tela = janela_qt->screen();
        if (tela == tela_seguida) {
            return;
        }
        if (tela_seguida != nullptr) {
            disconnect(tela_seguida, nullptr, this, nullptr);
        }
        tela_seguida = tela;
        if (tela == nullptr) {
            return;
        }
        connect(tela, &QScreen::availableGeometryChanged, this, &VigiaDaTela::ajustar);
        connect(tela, &QScreen::geometryChanged, this, &VigiaDaTela::ajustar);
        connect(tela, &QScreen::logicalDotsPerInchChanged, this, &VigiaDaTela::ajustar);
        connect(tela, &QScreen::physicalDotsPerInchChanged, this, &VigiaDaTela::ajustar);
    }

    void ajustar()
    {
        if (ajustando) {
            return;  // the window's own resizing and moving, below
        }
        ajustando = true;
        const QSize area = area_na_tela(janela);
        if (caber_na_area(janela, caixa, campo, caixa_inteira, linhas, campo_inteiro, area)) {
            // The entry row's layout first, then the window's, which takes the row's new width from it; a
            // window smaller than its new minimum grows to it here.
            for (QWidget* dono : {campo.parentWidget(), &janela}) {
                if (QLayout* disposicao = dono != nullptr ? dono->layout() : nullptr) {
                    disposicao->activate();
                }
            }
            janela.resize(janela.size().boundedTo(area).expandedTo(janela.minimumSize()));
            trazer_para_a_tela();
        }
        ajustando = false;
    }

    // A window already on the screen that now reaches past it is moved back within it; one not yet shown
    // is left where the window manager puts it.
    void trazer_para_a_tela()
    {
        const QWindow* janela_qt = janela.windowHandle();
        if (janela_qt == nullptr || !janela_qt->isVisible() || janela_qt->screen() == nullptr) {
            return;
        }
        const QRect disponivel = janela_qt->screen()->availableGeometry();
        const QRect moldura = janela.frameGeometry();
        if (disponivel.contains(moldura)) {
            return;
        }
        QPoint canto = moldura.topLeft();
        canto.setX(qMax(disponivel.left(), qMin(canto.x(), disponivel.right() + 1 - moldura.width())));
        canto.setY(qMax(disponivel.top(), qMin(canto.y(), disponivel.bottom() + 1 - moldura.height())));
        janela.move(canto);
    }

    QWidget& janela;
    QPlainTextEdit& caixa;
    QLineEdit& campo;
    const int linhas;
    const QSize caixa_inteira;
    const int campo_inteiro;
    QPointer<QWindow> janela_seguida;
    QPointer<QScreen> tela_seguida;
    bool ajustando = false;
};

}  // namespace

void manter_na_tela(QWidget& janela, QPlainTextEdit& caixa, int linhas, QLineEdit& campo)
{
    new VigiaDaTela(janela, caixa, linhas, campo);
}
