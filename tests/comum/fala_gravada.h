// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Test helpers around the recording stand-in for the speech command.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct ChamadaFala {
    QStringList argumentos;
    bool terminou = false;  // the stand-in wrote its last line before the caller looked
};

// Makes `pasta`/say the recording stand-in and puts `pasta` first on the search path; each call is
// recorded in `registro`.
void instalar_gravador(const QString& pasta, const QString& registro);

// The calls recorded so far, in order.
QList<ChamadaFala> chamadas_gravadas(const QString& registro);

// What `acao` writes to standard error.
QString capturar_erros(const std::function<void()>& acao);
