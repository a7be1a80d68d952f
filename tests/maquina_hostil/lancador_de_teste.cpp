// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The desktop's accessibility bus launcher as a program meets it on its session bus, for a test's own
// session bus: it names the accessibility bus that the test chose, which may be one that never answers.
//
//   lancador_de_teste ACCESSIBILITY_BUS
//
// It serves org.a11y.Bus (GetAddress) and org.a11y.Status (a screen reader is on) on the session bus that
// DBUS_SESSION_BUS_ADDRESS names, takes the name org.a11y.Bus and prints one line.
#include "lancador_de_acessibilidade.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>

#include <iostream>

int main(int argc, char* argv[])
{
    QCoreApplication aplicacao(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: lancador_de_teste ACCESSIBILITY_BUS\n";
        return 2;
    }
    QObject barramento;
    QDBusConnection sessao = QDBusConnection::sessionBus();
    if (!exportar_lancador(sessao, barramento, QString::fromLocal8Bit(argv[1])) ||
        !sessao.registerService(QStringLiteral("org.a11y.Bus"))) {
        std::cerr << "lancador_de_teste: " << qPrintable(sessao.lastError().message()) << '\n';
        return 1;
    }
    std::cout << "serving\n" << std::flush;
    return QCoreApplication::exec();
}
