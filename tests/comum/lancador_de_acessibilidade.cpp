// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "lancador_de_acessibilidade.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>

#include <utility>

namespace {

// Gives a program the two D-Bus interfaces of an accessibility bus launcher, as adaptors on an
// object the caller supplies. The first answers with a fixed address, and the second reports both
// of its properties as true.
class EnderecoDoBarramento : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")

public:
    EnderecoDoBarramento(QObject* dono, QString endereco) : QDBusAbstractAdaptor(dono), endereco(std::move(endereco)) {}

public slots:
    QString GetAddress() const { return endereco; }

private:
    QString endereco;
};

class EstadoDaAcessibilidade : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool IsEnabled READ ligado WRITE mudar)
    Q_PROPERTY(bool ScreenReaderEnabled READ ligado WRITE mudar)

public:
    explicit EstadoDaAcessibilidade(QObject* dono) : QDBusAbstractAdaptor(dono) {}

    bool ligado() const { return true; }
    // Accepts the write and drops it, so a program that sets either property to false still reads
    // true.
    void mudar(bool /*pedido*/) {}
};

}  // namespace

bool exportar_lancador(QDBusConnection& conexao, QObject& dono, const QString& endereco)
{
    // Both adaptors become children of dono, which deletes them. ExportAdaptors publishes them
    // without exposing dono's own slots.
    new EnderecoDoBarramento(&dono, endereco);
    new EstadoDaAcessibilidade(&dono);
    return conexao.registerObject(QStringLiteral("/org/a11y/bus"), &dono, QDBusConnection::ExportAdaptors);
}

#include "lancador_de_acessibilidade.moc"
