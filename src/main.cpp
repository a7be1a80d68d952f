// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's start-up and its window: the window objects, built once in the order they appear on the
// screen, the one way text reaches the transcript, and the click that enters the reply engine.
#include "main.h"

#include "abertura_da_plataforma.h"
#include "barramento_mudo.h"
#include "caixa_do_controle_na_janela.h"
#include "caixas_em_pixels_da_tela.h"
#include "cursor_da_entrada.h"
#include "esquema_de_cores.h"
#include "janela_na_tela.h"
#include "leitura_da_transcricao.h"
#include "limite_da_entrada.h"
#include "moldura_no_wayland.h"
#include "ponte_de_acessibilidade.h"
#include "respostas.h"
#include "transcricao.h"

#include <QAccessible>
#include <QApplication>
#include <QDirIterator>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QImageReader>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTextCursor>
#include <QVBoxLayout>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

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

// Sizes in characters and lines follow the widget's own font: its average character width, and the
// height of its lines as they are laid out. Around that text area each widget adds its frame and margins.

QSize tamanho_caixa(const QPlainTextEdit& caixa, int colunas, int linhas)
{
    const QFontMetrics medida(caixa.font());
    const int borda = 2 * (caixa.frameWidth() + qRound(caixa.document()->documentMargin()));
    // QPlainTextEdit counts the last pixel row of its viewport out of the visible area; without it,
    // the twentieth line would leave one line to scroll.
    const int fileira_oculta = 1;
    return {colunas * medida.averageCharWidth() + borda, altura_das_linhas(caixa, linhas) + borda + fileira_oculta};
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

// Screen readers announce a plain top-level widget as a bare area; janela is the program's window.
QAccessibleInterface* acessibilidade_da_janela(const QString& /*classe*/, QObject* objeto)
{
    if (objeto == nullptr) {
        return nullptr;
    }
    if (objeto == janela) {
        return criar_acessibilidade_da_janela(janela);
    }
    if (objeto == caixa_mensagens) {
        return criar_leitura_da_transcricao(caixa_mensagens);
    }
    if (objeto == entrada) {
        return criar_cursor_da_entrada(entrada);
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
    preparar_transcricao(*caixa_mensagens);
    caixa_mensagens->setAccessibleName(QStringLiteral("Conversation"));
    caixa_mensagens->setAccessibleDescription(QStringLiteral("Your lines and Ombrelix's replies"));
    caixa_mensagens->setUndoRedoEnabled(false);  // nothing is ever taken back, so no history is kept
    caixa_mensagens->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    caixa_mensagens->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    caixa_mensagens->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    limitar_entrada(*entrada);
    entrada->setFixedWidth(largura_entrada(*entrada, colunas_entrada));
    linha->addSpacing(espaco_ao_lado_da_entrada);
    linha->addWidget(entrada);
    linha->addSpacing(espaco_ao_lado_da_entrada);

    botao_processar = new QPushButton(QStringLiteral("Enviar"), frame_entrada);
    botao_processar->setFixedWidth(largura_botao(*botao_processar, colunas_botao));
    QObject::connect(botao_processar, &QPushButton::clicked, ao_clicar);
    linha->addWidget(botao_processar);
    manter_na_tela(*janela, *caixa_mensagens, linhas_mensagens, *entrada);

    exibir_mensagem(QStringLiteral("Hi! I'm available to reply your qustions at any time!.\n"));
    // The greeting went in where the reading caret was; the caret goes back to the start, where reading
    // begins, and later lines go in after it.
    caixa_mensagens->moveCursor(QTextCursor::Start);
    seguir_esquema_de_cores(*janela);
    anunciar_quando_a_ponte_abrir(*janela);
    corrigir_caixa_do_controle_na_janela(*janela);
    corrigir_caixas_em_pixels_da_tela(*janela);
}

void exibir_mensagem(const QString& mensagem)
{
    tornar_editavel(*caixa_mensagens);
    acrescentar_ao_fim(*caixa_mensagens, mensagem + u'\n');
    tornar_somente_leitura(*caixa_mensagens);
}

#ifndef OMBRELIX_SEM_MAIN
int main(int argc, char* argv[])
{
    // What happens to the standard streams never ends the program: a report to a pipe whose reader has
    // gone is lost, and the click that made it goes on. The speech command starts with the default.
    std::signal(SIGPIPE, SIG_IGN);
    // Before Qt touches a bus: one that does not answer would hold up the window for good.
    sondar_os_barramentos();
    segurar_avisos_da_plataforma();
    QApplication aplicacao(argc, argv);
    soltar_avisos_da_plataforma();
    vigiar_os_barramentos();
    // Qt shows boxes for every character when the system has no font at all, and says nothing of it.
    if (QFontInfo(QApplication::font()).family().isEmpty()) {
        std::cerr << "ombrelix: no font found, so the window's text cannot be drawn: install one, such as the "
                     "package fonts-dejavu-core\n";
    }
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
    // Qt 6.4, 6.8 and 6.11 alike can deadlock on Wayland while QApplication closes its connection to the
    // compositor, with the window already gone: the display waits for its event thread, which waits in
    // wl_display_read_events. Nothing is kept between runs, so there the program ends without that teardown.
    if (QGuiApplication::platformName().startsWith(u"wayland")) {
        std::fflush(nullptr);
        std::_Exit(estado);
    }
    return estado;
}
#endif
