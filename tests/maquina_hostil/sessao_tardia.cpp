// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A bus that answers late: a socket that accepts connections at once and passes them on to a real bus
// only after a while, as a session bus that is still starting, or a machine too loaded to run it.
//
//   sessao_tardia SOCKET BUS_SOCKET SECONDS
//
// It listens on SOCKET, prints one line, and from SECONDS after its start on joins each connection to
// BUS_SOCKET, with what the client wrote until then.
#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <iostream>

namespace {

bool ligado = false;

void juntar(QLocalSocket* cliente, const QString& destino)
{
    auto* barramento = new QLocalSocket(cliente);
    QObject::connect(barramento, &QLocalSocket::connected, cliente, [cliente, barramento] {
        barramento->write(cliente->readAll());
        QObject::connect(cliente, &QLocalSocket::readyRead, barramento,
                         [cliente, barramento] { barramento->write(cliente->readAll()); });
    });
    QObject::connect(barramento, &QLocalSocket::readyRead, cliente,
                     [cliente, barramento] { cliente->write(barramento->readAll()); });
    QObject::connect(barramento, &QLocalSocket::disconnected, cliente, &QLocalSocket::disconnectFromServer);
    QObject::connect(cliente, &QLocalSocket::disconnected, barramento, &QLocalSocket::disconnectFromServer);
    barramento->connectToServer(destino);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication aplicacao(argc, argv);
    if (argc != 4) {
        std::cerr << "usage: sessao_tardia SOCKET BUS_SOCKET SECONDS\n";
        return 2;
    }
    const QString destino = QString::fromLocal8Bit(argv[2]);
    QLocalServer servidor;
    QLocalServer::removeServer(QString::fromLocal8Bit(argv[1]));
    if (!servidor.listen(QString::fromLocal8Bit(argv[1]))) {
        std::cerr << "sessao_tardia: " << qPrintable(servidor.errorString()) << '\n';
        return 1;
    }
    // Until then the clients' bytes wait in their sockets.
    QObject::connect(&servidor, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* cliente = servidor.nextPendingConnection()) {
            QObject::connect(cliente, &QLocalSocket::disconnected, cliente, &QObject::deleteLater);
            if (ligado) {
                juntar(cliente, destino);
            }
        }
    });
    QTimer::singleShot(std::chrono::seconds(QByteArray(argv[3]).toInt()), [&] {
        ligado = true;
        for (auto* cliente : servidor.findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly)) {
            juntar(cliente, destino);
        }
    });
    std::cout << "listening\n" << std::flush;
    return QCoreApplication::exec();
}
