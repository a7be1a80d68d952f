// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "esquema_de_cores.h"

#include "barramento_mudo.h"

#include <QApplication>
#include <QPalette>
#include <QStyleHints>
#include <QWidget>

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)

#ifdef OMBRELIX_PORTAL
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#endif

#include <functional>

namespace {

bool escura(const QPalette& paleta)
{
    return paleta.color(QPalette::Window).lightness() < paleta.color(QPalette::WindowText).lightness();
}

// The window colour of Qt's own dark palette. From it QPalette makes the rest: white text on a black
// field, and the bevels and shadows between.
const QColor fundo_escuro(50, 50, 50);

#ifdef OMBRELIX_PORTAL

const QString servico_portal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString caminho_portal = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface_configuracoes = QStringLiteral("org.freedesktop.portal.Settings");
const QString espaco_aparencia = QStringLiteral("org.freedesktop.appearance");
const QString chave_esquema = QStringLiteral("color-scheme");

// The portal's color-scheme: 1 prefers dark, 2 prefers light, 0 neither. Its value may come wrapped in
// variants, one more in Read's answer than in the signal's.
Qt::ColorScheme esquema_do_portal(QVariant valor)
{
    while (valor.userType() == qMetaTypeId<QDBusVariant>()) {
        valor = valor.value<QDBusVariant>().variant();
    }
    switch (valor.toUInt()) {
    case 1:
        return Qt::ColorScheme::Dark;
    case 2:
        return Qt::ColorScheme::Light;
    default:
        return Qt::ColorScheme::Unknown;
    }
}

// The desktop portal's answer, for the Qt versions whose theme does not give it: Qt 6.8's GNOME theme
// takes the scheme from the GTK theme's name alone, and GNOME's is "Adwaita" in light and dark alike.
// QtDBus delivers the portal's signal to a slot only.
class ouvinte_do_portal : public QObject {
    Q_OBJECT

public:
    ouvinte_do_portal(QObject* dono, std::function<void(const QObject*)> ao_mudar)
        : QObject(dono), ao_mudar(std::move(ao_mudar))
    {
    }

    Qt::ColorScheme esquema = Qt::ColorScheme::Unknown;

    void mudar(Qt::ColorScheme novo)
    {
        esquema = novo;
        ao_mudar(this);
    }

public slots:
    void mudou(const QString& espaco, const QString& chave, const QDBusVariant& valor)
    {
        if (espaco == espaco_aparencia && chave == chave_esquema) {
            mudar(esquema_do_portal(valor.variant()));
        }
    }

private:
    std::function<void(const QObject*)> ao_mudar;
};

// Listens on `sessao` for the portal's changes of scheme, and asks it the scheme once.
void ouvir_o_portal(const QDBusConnection& sessao, ouvinte_do_portal& ouvinte)
{
    QDBusConnection conexao = sessao;
    conexao.connect(servico_portal, caminho_portal, interface_configuracoes, QStringLiteral("SettingChanged"), &ouvinte,
                    SLOT(mudou(QString, QString, QDBusVariant)));
    QDBusMessage pedido =
        QDBusMessage::createMethodCall(servico_portal, caminho_portal, interface_configuracoes, QStringLiteral("Read"));
    pedido << espaco_aparencia << chave_esquema;
    // Answered while the event loop runs, so that a desktop with no portal does not hold up the start.
    auto* resposta = new QDBusPendingCallWatcher(conexao.asyncCall(pedido), &ouvinte);
    QObject::connect(resposta, &QDBusPendingCallWatcher::finished, &ouvinte, [&ouvinte](QDBusPendingCallWatcher* r) {
        const QDBusPendingReply<QDBusVariant> valor = *r;
        if (valor.isValid()) {
            ouvinte.mudar(esquema_do_portal(valor.value().variant()));
        }
        r->deleteLater();
    });
}

#endif

// The scheme as Qt reports it, and otherwise as the portal does.
Qt::ColorScheme esquema_do_desktop([[maybe_unused]] const QObject* portal)
{
    const Qt::ColorScheme do_qt = QGuiApplication::styleHints()->colorScheme();
#ifdef OMBRELIX_PORTAL
    if (do_qt == Qt::ColorScheme::Unknown && portal != nullptr) {
        return static_cast<const ouvinte_do_portal*>(portal)->esquema;
    }
#endif
    return do_qt;
}

void aplicar(QWidget& janela, const QObject* portal)
{
    const bool prefere_escura = esquema_do_desktop(portal) == Qt::ColorScheme::Dark;
    if (prefere_escura && !escura(QApplication::palette(&janela))) {
        janela.setPalette(QPalette(fundo_escuro));
    } else if (janela.testAttribute(Qt::WA_SetPalette)) {
        janela.setPalette(QPalette());  // the application's own again
    }
}

}  // namespace

void seguir_esquema_de_cores(QWidget& janela)
{
    const QObject* portal = nullptr;
#ifdef OMBRELIX_PORTAL
    // The listener is the window's child: it lives as long as the window it calls back for. It hears the
    // portal once the session bus answers, which is at once where the bus works.
    auto* ouvinte = new ouvinte_do_portal(&janela, [&janela](const QObject* o) { aplicar(janela, o); });
    quando_a_sessao_responder(*ouvinte, [ouvinte](const QDBusConnection& sessao) { ouvir_o_portal(sessao, *ouvinte); });
    portal = ouvinte;
#endif
    aplicar(janela, portal);
    QObject::connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, &janela,
                     [&janela, portal] { aplicar(janela, portal); });
}

#ifdef OMBRELIX_PORTAL
#include "esquema_de_cores.moc"
#endif

#else

void seguir_esquema_de_cores(QWidget& /*janela*/) {}

#endif
