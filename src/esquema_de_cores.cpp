// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "esquema_de_cores.h"

#include <QApplication>
#include <QPalette>
#include <QStyleHints>
#include <QWidget>

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)

namespace {

bool escura(const QPalette& paleta)
{
    return paleta.color(QPalette::Window).lightness() < paleta.color(QPalette::WindowText).lightness();
}

// The window colour of Qt's own dark palette. From it QPalette makes the rest: white text on a black
// field, and the bevels and shadows between.
const QColor fundo_escuro(50, 50, 50);

void aplicar(QWidget& janela)
{
    const bool prefere_escura = QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark;
    if (prefere_escura && !escura(QApplication::palette(&janela))) {
        janela.setPalette(QPalette(fundo_escuro));
    } else if (janela.testAttribute(Qt::WA_SetPalette)) {
        janela.setPalette(QPalette());  // the application's own again
    }
}

}  // namespace

void seguir_esquema_de_cores(QWidget& janela)
{
    aplicar(janela);
    QObject::connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, &janela,
                     [&janela] { aplicar(janela); });
}

#else

void seguir_esquema_de_cores(QWidget& /*janela*/) {}

#endif
