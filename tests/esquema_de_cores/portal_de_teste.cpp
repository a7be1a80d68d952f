// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The desktop portal's settings, as a desktop serves them on its session bus, for a test's own bus: the
// one setting that Qt's themes ask of it, org.freedesktop.appearance color-scheme (0 no preference,
// 1 prefer dark, 2 prefer light).
//
//   portal_de_teste SCHEME
//
// It serves org.freedesktop.portal.Settings at org.freedesktop.portal.Desktop, prints one line once the
// name is its own, and then takes a new scheme from each line of standard input, telling its
// listeners with SettingChanged, as the portal does when the desktop's setting changes.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

const QString espaco_aparencia = QStringLiteral("org.freedesktop.appearance");
const QString chave_esquema = QStringLiteral("color-scheme");
const QString caminho_portal = QStringLiteral("/org/freedesktop/portal/desktop");

using Configuracoes = QMap<QString, QVariantMap>;

}  // namespace

Q_DECLARE_METATYPE(Configuracoes)

class Configuracoes_do_portal : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
    Q_PROPERTY(uint version READ versao CONSTANT)

public:
    explicit Configuracoes_do_portal(QObject* dono, uint esquema) : QDBusAbstractAdaptor(dono), esquema(esquema) {}

    uint versao() const { return 2; }

    void mudar(uint novo)
    {
        esquema = novo;
        emit SettingChanged(espaco_aparencia, chave_esquema, QDBusVariant(esquema));
    }

public slots:
    // The namespaces asked for, each with its settings; an empty list or "" asks for all.
    Configuracoes ReadAll(const QStringList& espacos)
    {
        Configuracoes todas;
        if (espacos.isEmpty() || espacos.contains(QString()) || espacos.contains(espaco_aparencia)) {
            todas.insert(espaco_aparencia, {{chave_esquema, esquema}});
        }
        return todas;
    }

    // Version 1's answer holds the value in a variant of its own; ReadOne's does not.
    QDBusVariant Read(const QString& espaco, const QString& chave, const QDBusMessage& pedido)
    {
        if (espaco != espaco_aparencia || chave != chave_esquema) {
            nao_ha(pedido);
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(esquema)));
    }

    QDBusVariant ReadOne(const QString& espaco, const QString& chave, const QDBusMessage& pedido)
    {
        if (espaco != espaco_aparencia || chave != chave_esquema) {
            nao_ha(pedido);
            return {};
        }
        return QDBusVariant(esquema);
    }

signals:
    void SettingChanged(const QString& /*espaco*/, const QString& /*chave*/, const QDBusVariant& /*valor*/);

private:
    static void nao_ha(const QDBusMessage& pedido)
    {
        pedido.setDelayedReply(true);
        QDBusConnection::sessionBus().send(pedido.createErrorReply(
            QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found")));
    }

    uint esquema;
};

int main(int argc, char* argv[])
{
    QCoreApplication aplicacao(argc, argv);
    qDBusRegisterMetaType<Configuracoes>();
    if (argc != 2) {
        std::cerr << "usage: portal_de_teste SCHEME\n";
        return 2;
    }
    QObject portal;
    auto* configuracoes = new Configuracoes_do_portal(&portal, QString::fromLocal8Bit(argv[1]).toUInt());
    QDBusConnection barramento = QDBusConnection::sessionBus();
    if (!barramento.registerObject(caminho_portal, &portal) ||
        !barramento.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::cerr << "portal_de_teste: " << barramento.lastError().message().toStdString() << '\n';
        return 1;
    }
    std::cout << "ready\n" << std::flush;

    QSocketNotifier entrada(STDIN_FILENO, QSocketNotifier::Read);
    std::string linha;
    QObject::connect(&entrada, &QSocketNotifier::activated, [&] {
        char bytes[64];
        const ssize_t lidos = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (lidos <= 0) {
            QCoreApplication::quit();
            return;
        }
        linha.append(bytes, static_cast<std::size_t>(lidos));
        for (std::size_t fim; (fim = linha.find('\n')) != std::string::npos; linha.erase(0, fim + 1)) {
            configuracoes->mudar(static_cast<uint>(std::stoul(linha.substr(0, fim))));
        }
    });
    return QCoreApplication::exec();
}

#include "portal_de_teste.moc"
