// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The desktop's accessibility bus launcher as a program meets it on its session bus, for the stand-ins
// that give a program a launcher of a test's own: org.a11y.Bus names the accessibility bus, and
// org.a11y.Status says that a screen reader is on.
#pragma once

class QDBusConnection;
class QObject;
class QString;

// Puts the launcher's two interfaces on `dono`, naming `endereco`, and exports it at /org/a11y/bus on
// `conexao`. False when the bus refuses it; the name org.a11y.Bus is left for the caller to take.
bool exportar_lancador(QDBusConnection& conexao, QObject& dono, const QString& endereco);
