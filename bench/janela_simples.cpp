// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The bare window that make bench starts beside Ombrelix: the same four widgets in the same two rows,
// with Qt's defaults, in a program that links Qt Widgets and nothing else, as Ombrelix does.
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
    auto* coluna = new QVBoxLayout(&janela);
    coluna->addWidget(new QPlainTextEdit(&janela));
    auto* linha = new QWidget(&janela);
    coluna->addWidget(linha);
    auto* fileira = new QHBoxLayout(linha);
    fileira->addWidget(new QLineEdit(linha));
    fileira->addWidget(new QPushButton(QStringLiteral("Enviar"), linha));
    janela.show();
    return QApplication::exec();
}
