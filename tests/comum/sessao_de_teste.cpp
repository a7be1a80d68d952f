// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sessao_de_teste.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <csignal>

// Runs client programs in a test's session and clears away what the session leaves behind. Clients
// and servers are held as QProcess objects; leftovers have no such handle, so they are found by
// scanning /proc for the session's runtime folder in their environment. The caller's patience
// bounds the wait before anything is killed.
QString executar_cliente(const QProcessEnvironment& ambiente, const QString& programa, const QStringList& argumentos,
                         int paciencia_ms)
{
    QProcess cliente;
    cliente.setProcessEnvironment(ambiente);
    cliente.start(programa, argumentos);
    // Also false when the program could not start; one still running at the limit is killed as
    // `cliente` is destroyed.
    if (!cliente.waitForFinished(paciencia_ms) || cliente.exitCode() != 0) {
        qWarning() << programa << argumentos << "failed:" << cliente.readAllStandardError();
        return {};
    }
    return QString::fromUtf8(cliente.readAllStandardOutput()).trimmed();
}

void encerrar_processo(QProcess& processo, int paciencia_ms)
{
    if (processo.state() == QProcess::NotRunning) {
        return;
    }
    processo.terminate();
    if (!processo.waitForFinished(paciencia_ms)) {
        processo.kill();
        // kill() only sends the signal; this wait collects the exit.
        processo.waitForFinished();
    }
}

QStringList encerrar_restantes(const QString& pasta_execucao, int paciencia_ms)
{
    // Entries in environ end in a NUL, so with it /tmp/a does not match /tmp/ab.
    const QByteArray marca = "XDG_RUNTIME_DIR=" + pasta_execucao.toUtf8() + '\0';
    const auto restantes = [&] {
        QStringList ids;
        QDirIterator processos(QStringLiteral("/proc"), {QStringLiteral("[0-9]*")}, QDir::Dirs);
        while (processos.hasNext()) {
            const QString caminho = processos.next();
            QFile ambiente_processo(caminho + QStringLiteral("/environ"));
            // A process that has just ended, or is another user's, cannot be read and is passed
            // over.
            if (ambiente_processo.open(QIODevice::ReadOnly) && ambiente_processo.readAll().contains(marca)) {
                ids.append(QFileInfo(caminho).fileName());
            }
        }
        return ids;
    };
    // Scans again at each poll, with Qt's events still handled in between.
    if (QTest::qWaitFor([&] { return restantes().isEmpty(); }, paciencia_ms)) {
        return {};
    }
    QStringList ids = restantes();
    for (const QString& processo : ids) {
        ::kill(processo.toInt(), SIGKILL);
    }
    qWarning().noquote() << "still running after the session, and ended:" << ids.join(u' ');
    return ids;
}
