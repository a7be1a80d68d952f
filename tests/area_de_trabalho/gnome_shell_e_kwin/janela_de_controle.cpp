// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The magnifier's control: the program's four widgets in its two rows, as Qt's stock widgets with Qt's
// own accessibility, and the transcript read-only and read with the keyboard as the program's is, so
// that the same keys move its caret and its focus. They sit in a main window, which Qt gives the
// accessible role of a window: a bare top-level widget, as make bench's window is, is a plain area to
// GNOME Shell's magnifier, which then follows nothing in it.
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char* argv[])
{
    QApplication aplicacao(argc, argv);
    QMainWindow janela;
    janela.setWindowTitle(QStringLiteral("Janela de controle"));
    auto* centro = new QWidget(&janela);
    janela.setCentralWidget(centro);
    auto* coluna = new QVBoxLayout(centro);
    auto* transcricao = new QPlainTextEdit(centro);
    transcricao->setPlainText(QStringLiteral("Hi! I'm available to reply your qustions at any time!.\n\n"
                                             "Voc\u00EA: How are you?\nOmbrelix: I'm fine! Thank you to ask!\n"));
    transcricao->setReadOnly(true);
    transcricao->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    transcricao->setTabChangesFocus(true);
    coluna->addWidget(transcricao);
    auto* linha = new QWidget(centro);
    coluna->addWidget(linha);
    auto* fileira = new QHBoxLayout(linha);
    fileira->addWidget(new QLineEdit(linha));
    fileira->addWidget(new QPushButton(QStringLiteral("Enviar"), linha));
    janela.show();
    return QApplication::exec();
}
