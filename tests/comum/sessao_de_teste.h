// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A desktop session of a test's own: the clients run in it, and the ending of its servers and of
// whatever they started.
#pragma once

#include <QStringList>

class QProcess;
class QProcessEnvironment;
class QString;

// Runs the client `programa` in `ambiente` to its end, for up to `paciencia_ms`, and gives what it
// printed; warns, and gives nothing, when it fails.
QString executar_cliente(const QProcessEnvironment& ambiente, const QString& programa, const QStringList& argumentos,
                         int paciencia_ms);

// Asks `processo` to end, and kills it if it has not within `paciencia_ms`.
void encerrar_processo(QProcess& processo, int paciencia_ms);

// Waits up to `paciencia_ms` for the processes whose XDG_RUNTIME_DIR is `pasta_execucao` to end, as
// services that a session's bus started do once the bus is gone; kills those still running, reports
// them, and gives their ids.
QStringList encerrar_restantes(const QString& pasta_execucao, int paciencia_ms);
