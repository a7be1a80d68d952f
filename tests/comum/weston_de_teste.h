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

    // Points the Qt application about to be made at the socket `soquete` (weston's own, or a
    // go-between's beside it), on Qt's Wayland platform.
    void apontar_o_qt(const QString& soquete) const;

    // Ends a test whose application is on Wayland, with `estado`. As the program does, and for the same
    // reason, it ends without closing the connection: Qt can deadlock as it closes it. weston is told to
    // end only once the test's process is gone: told before, it closed the connection while Qt's thread
    // still read it, and Qt ended the test with "The Wayland connection broke" and a failure status.
    [[noreturn]] void terminar_o_teste(int estado) const;

private:
    QProcess processo;
    QString soquete;
};
