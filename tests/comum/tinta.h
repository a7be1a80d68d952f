// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the suites read of text on the screen: the contrast of two colours, and the bands of rows that
// hold ink, one for each line of text.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tinta {

// The relative luminance of a colour, as accessibility guidelines count it.
inline double luminancia(const QColor& cor)
{
    const auto canal = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * canal(cor.redF()) + 0.7152 * canal(cor.greenF()) + 0.0722 * canal(cor.blueF());
}

// The contrast ratio of two colours, from 1 to 21.
inline double contraste(const QColor& uma, const QColor& outra)
{
    const double a = luminancia(uma);
    const double b = luminancia(outra);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// A run of pixel rows that hold ink: its first row and its height.
struct Faixa {
    int topo = 0;
    int altura = 0;
};

// "top+height" for each band, for a failure's message.
inline QString descrever(const QList<Faixa>& faixas)
{
    QStringList partes;
    for (const Faixa& faixa : faixas) {
        partes.append(QStringLiteral("%1+%2").arg(faixa.topo).arg(faixa.altura));
    }
    return partes.join(u' ');
}

}  // namespace tinta
