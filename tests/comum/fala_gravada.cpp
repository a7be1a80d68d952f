// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fala_gravada.h"

#include <QFile>
#include <QTemporaryFile>
#include <QtGlobal>

#include <unistd.h>

#include <cstdio>

// Puts a recording command on the search path, turns its log into one record per call, and
// captures what a piece of code prints to standard error. instalar_gravador changes this process's
// own environment, so it has to run before the program that speaks is started; chamadas_gravadas
// then reads the log named there.
void instalar_gravador(const QString& pasta, const QString& registro)
{
    const QString comando = pasta + QStringLiteral("/say");
    QFile::remove(comando);
    if (!QFile::link(QStringLiteral(GRAVADOR_FALA), comando)) {
        qFatal("cannot place the recording speech command in %s", qPrintable(pasta));
    }
    qputenv("PATH", (pasta + u':').toUtf8() + qgetenv("PATH"));
    qputenv("OMBRELIX_REGISTRO_FALA", registro.toUtf8());
}

QList<ChamadaFala> chamadas_gravadas(const QString& registro)
{
    QFile arquivo(registro);
    QList<ChamadaFala> chamadas;
    if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return chamadas;
    }
    // The lines "inicio 1", "arg -v", "arg ", "fim 1" give one finished call with the arguments
    // "-v" and an empty string. Lines before the first "inicio " are dropped.
    const QStringList linhas = QString::fromUtf8(arquivo.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& linha : linhas) {
        if (linha.startsWith(u"inicio ")) {
            chamadas.append(ChamadaFala{});
        } else if (linha.startsWith(u"arg ") && !chamadas.isEmpty()) {
            chamadas.last().argumentos.append(linha.mid(4));
        } else if (linha.startsWith(u"fim ") && !chamadas.isEmpty()) {
            chamadas.last().terminou = true;
        }
    }
    return chamadas;
}

QString capturar_erros(const std::function<void()>& acao)
{
    QTemporaryFile destino;
    if (!destino.open()) {
        qFatal("cannot make a file for standard error");
    }
    std::fflush(stderr);
    // This copy is what lets standard error be put back after the action.
    const int original = dup(STDERR_FILENO);
    dup2(destino.handle(), STDERR_FILENO);
    acao();
    std::fflush(stderr);
    dup2(original, STDERR_FILENO);
    close(original);
    destino.seek(0);
    return QString::fromUtf8(destino.readAll());
}
