// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The magnifiers' control: the program's four widgets in its two rows, as Qt's stock widgets with Qt's
// own accessibility and nothing of the program's own, the transcript read-only and read with the
// keyboard as the program's is, so that the same keys move its caret and its focus. They sit in a main
// window, which Qt gives the accessible role of a window: a bare top-level widget is a plain area to
// GNOME Shell's magnifier, which then follows nothing in it.
#include "janela_de_controle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// About the program's size: its transcript's columns and lines.
constexpr int colunas = 50;
constexpr int linhas = 20;

}  // namespace

int main(int argc, char* argv[])
{
    QApplication aplicacao(argc, argv);
    QMainWindow janela;
    janela.setWindowTitle(titulo_da_janela_de_controle);
    auto* centro = new QWidget(&janela);
    janela.setCentralWidget(centro);
    auto* coluna = new QVBoxLayout(centro);
    // A few lines, for Down to move through.
    auto* transcricao = new QPlainTextEdit(centro);
    transcricao->setPlainText(QStringLiteral("Hi! I'm available to reply your questions at any time.\n\n"
                                             "You: How are you?\nI am fine, thank you.\n"
                                             "You: How are you?\nI am fine, thank you.\n"));
    transcricao->setReadOnly(true);
    transcricao->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    transcricao->setTabChangesFocus(true);
    coluna->addWidget(transcricao);
    auto* fileira = new QHBoxLayout;
    coluna->addLayout(fileira);
    fileira->addWidget(new QLineEdit(centro));
    fileira->addWidget(new QPushButton(QStringLiteral("Enviar"), centro));
    const QFontMetrics medida(transcricao->font());
    janela.resize(medida.averageCharWidth() * colunas, medida.lineSpacing() * linhas);
    janela.show();
    // It opens with the focus in the transcript, as the program does.
    transcricao->setFocus();
    return QApplication::exec();
}
