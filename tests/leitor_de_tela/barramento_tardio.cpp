// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The desktop's accessibility bus launcher as a program meets it on its session bus, for a test's own
// session bus where it comes up late, after the program's window: as at a session's start, when the
// programs started with it race the launcher.
//
//   barramento_tardio SESSION_BUS
//
// It asks the launcher on SESSION_BUS where the accessibility bus is, serves org.a11y.Bus (GetAddress)
// and org.a11y.Status (a screen reader is on) on its own session bus, and prints one line. The name
// org.a11y.Bus becomes its own, and the programs that watch for it are told, only once a line comes on
// standard input.
#include "lancador_de_acessibilidade.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSocketNotifier>

#include <unistd.h>

#include <iostream>

int main(int argc, char* argv[])
{
    QCoreApplication aplicacao(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: barramento_tardio SESSION_BUS\n";
        return 2;
    }
    QDBusConnection sessao = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("sessao"));
    const QDBusMessage resposta =
        sessao.call(QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                   QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    if (resposta.type() != QDBusMessage::ReplyMessage || resposta.arguments().isEmpty()) {
        std::cerr << "barramento_tardio: no accessibility bus on " << argv[1] << '\n';
        return 1;
    }

    QObject barramento;
    QDBusConnection proprio = QDBusConnection::sessionBus();
    if (!exportar_lancador(proprio, barramento, resposta.arguments().constFirst().toString())) {
        std::cerr << "barramento_tardio: " << qPrintable(proprio.lastError().message()) << '\n';
        return 1;
    }
    std::cout << "serving\n" << std::flush;

    QSocketNotifier pedido(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&pedido, &QSocketNotifier::activated, [&] {
        pedido.setEnabled(false);
        if (!proprio.registerService(QStringLiteral("org.a11y.Bus"))) {
            std::cerr << "barramento_tardio: " << qPrintable(proprio.lastError().message()) << '\n';
            QCoreApplication::exit(1);
            return;
        }
        std::cout << "org.a11y.Bus\n" << std::flush;
    });
    return QCoreApplication::exec();
}
