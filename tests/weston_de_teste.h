// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A headless weston of the test's own, drawing with the CPU, with no configuration of the machine's.
#pragma once

#include <QProcess>
#include <QString>

class weston_de_teste {
public:
    // Starts weston with its socket in the folder `pasta_execucao` and waits until it answers. Empty
    // then; otherwise what went wrong.
    QString iniciar(const QString& pasta_execucao);
    ~weston_de_teste();

    // The path of its socket.
    QString caminho() const { return soquete; }
    qint64 pid() const { return processo.processId(); }

private:
    QProcess processo;
    QString soquete;
};
