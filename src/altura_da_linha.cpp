// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "altura_da_linha.h"

#include <QTextLayout>
#include <QtMath>

qreal altura_da_linha(const QTextLine& linha)
{
    return linha.height() + (linha.leading() < 0 ? qCeil(linha.leading()) : 0);
}
