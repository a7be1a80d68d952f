// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "programa_de_teste.h"

#include <QDebug>

#include <sys/resource.h>

QProcessEnvironment ambiente_com(const QStringList& mudancas)
{
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    for (const QString& mudanca : mudancas) {
        if (mudanca.contains(u'=')) {
            // Only the first "=" separates name from value, so
            // "DBUS_SESSION_BUS_ADDRESS=unix:path=/x" stores "unix:path=/x" whole, and "NAME="
            // stores an empty value instead of unsetting.
            ambiente.insert(mudanca.section(u'=', 0, 0), mudanca.section(u'=', 1));
        } else {
            ambiente.remove(mudanca);
        }
    }
    return ambiente;
}

void iniciar(QProcess& processo, const QString& programa, const QStringList& argumentos)
{
    // The modifier runs in the child between fork and exec: the limit survives into the program
    // while this process keeps its own. Only async-signal-safe calls belong here.
    processo.setChildProcessModifier([] {
        const rlimit sem_core{0, 0};
        setrlimit(RLIMIT_CORE, &sem_core);
    });
    processo.start(programa, argumentos);
}

QString xdotool(const QStringList& argumentos)
{
    QProcess cliente;
    cliente.start(QStringLiteral("xdotool"), argumentos);
    // False also when xdotool could not be started. The caller then gets an empty string, as from
    // a command that prints nothing.
    if (!cliente.waitForFinished(espera_ms) || cliente.exitCode() != 0) {
        qWarning() << "xdotool" << argumentos << "failed:" << cliente.readAllStandardError();
        return {};
    }
    return QString::fromUtf8(cliente.readAllStandardOutput()).trimmed();
}

bool fechou_com_estado_zero(QProcess& programa, const QString& janela)
{
    QProcess fechar;
    fechar.start(QStringLiteral(FECHAR_JANELA), {janela});
    // The waits run in turn, each with its own limit, so this can block for 2 x 20 s.
    return fechar.waitForFinished(espera_ms) && programa.waitForFinished(espera_ms) &&
           programa.exitStatus() == QProcess::NormalExit && programa.exitCode() == 0;
}
