// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Qt's stock widgets in the window's shape, with nothing of the program's own: a transcript of a few
// lines, read-only and read with the keyboard's caret, and the entry and its button below it. Opens with
// the focus in the entry, as the program has it once a line is sent.
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char* argv[])
{
    QApplication aplicacao(argc, argv);
    QWidget janela;
    janela.setWindowTitle(QStringLiteral("Janela de Qt"));
    auto* coluna = new QVBoxLayout(&janela);
    auto* transcricao = new QPlainTextEdit(&janela);
    transcricao->setPlainText(QStringLiteral("Hi! I'm available to reply your questions at any time.\n\n"
                                             "You: How are you?\nI am fine, thank you.\n"
                                             "You: How are you?\nI am fine, thank you.\n"));
    transcricao->setReadOnly(true);
    transcricao->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    coluna->addWidget(transcricao);
    auto* fileira = new QHBoxLayout;
    coluna->addLayout(fileira);
    auto* entrada = new QLineEdit(&janela);
    fileira->addWidget(entrada);
    fileira->addWidget(new QPushButton(QStringLiteral("Enviar"), &janela));
    janela.resize(transcricao->fontMetrics().averageCharWidth() * 50, transcricao->fontMetrics().lineSpacing() * 20);
    janela.show();
    entrada->setFocus();
    return QApplication::exec();
}
