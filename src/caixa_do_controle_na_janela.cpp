// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "caixa_do_controle_na_janela.h"

#include <QtGlobal>

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0) && !defined(Q_OS_MACOS) && !defined(Q_OS_WIN)

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace {

// Where Qt's bridge answers for every accessible object, and the name it gives its connection.
const QString caminho_dos_objetos = QStringLiteral("/org/a11y/atspi/accessible");
const QString conexao_da_ponte = QStringLiteral("a11y");
const QString interface_componente = QStringLiteral("org.a11y.atspi.Component");
constexpr uint coordenadas_da_janela = 1;  // ATSPI_COORD_TYPE_WINDOW

// The object a path of the bridge names: its last part is the object's accessibility id, as Qt gives it.
QAccessibleInterface* objeto_do_caminho(const QString& caminho)
{
    const QStringList partes = caminho.split(u'/');
    if (partes.size() != 6) {
        return nullptr;
    }
    bool numero = false;
    const QAccessible::Id id = partes.at(5).toUInt(&numero);
    QAccessibleInterface* objeto = numero ? QAccessible::accessibleInterface(id) : nullptr;
    return objeto != nullptr && objeto->isValid() ? objeto : nullptr;
}

// The window that the bridge counts window coordinates from: the object itself or its nearest ancestor
// that is a window or a dialog.
QAccessibleInterface* janela_de(QAccessibleInterface* objeto)
{
    while (objeto != nullptr && objeto->role() != QAccessible::Window && objeto->role() != QAccessible::Dialog) {
        objeto = objeto->parent();
    }
    return objeto;
}

QRect caixa_na_janela(QAccessibleInterface& objeto)
{
    QRect caixa = objeto.rect();
    if (QAccessibleInterface* janela = janela_de(&objeto)) {
        caixa.translate(-janela->rect().topLeft());
    }
    return caixa;
}

// Stands at the bridge's path in its stead, answers the two calls itself and hands every other to it.
class RespostaDasCaixas final : public QDBusVirtualObject {
public:
    explicit RespostaDasCaixas(QDBusVirtualObject& ponte) : ponte(&ponte) {}
    RespostaDasCaixas(const RespostaDasCaixas&) = delete;
    RespostaDasCaixas& operator=(const RespostaDasCaixas&) = delete;

    // Qt's own object goes back to the path.
    ~RespostaDasCaixas() override
    {
        QDBusConnection conexao(conexao_da_ponte);
        if (!ponte.isNull() && conexao.isConnected() && conexao.objectRegisteredAt(caminho_dos_objetos) == this) {
            conexao.unregisterObject(caminho_dos_objetos);
            conexao.registerVirtualObject(caminho_dos_objetos, ponte, QDBusConnection::SubPath);
        }
    }

    QString introspect(const QString& caminho) const override
    {
        return ponte.isNull() ? QString() : ponte->introspect(caminho);
    }

    bool handleMessage(const QDBusMessage& mensagem, const QDBusConnection& conexao) override
    {
        if (ponte.isNull()) {
            return false;
        }
        if (mensagem.interface() != interface_componente) {
            return ponte->handleMessage(mensagem, conexao);
        }
        const QVariantList argumentos = mensagem.arguments();
        QAccessibleInterface* objeto = objeto_do_caminho(mensagem.path());
        if (objeto == nullptr) {
            return ponte->handleMessage(mensagem, conexao);
        }
        if (mensagem.member() == QLatin1String("GetExtents") && argumentos.size() == 1 &&
            argumentos.at(0).toUInt() == coordenadas_da_janela) {
            return conexao.send(mensagem.createReply(QVariant::fromValue(caixa_na_janela(*objeto))));
        }
        if (mensagem.member() == QLatin1String("Contains") && argumentos.size() == 3 &&
            argumentos.at(2).toUInt() == coordenadas_da_janela) {
            const QPoint ponto(argumentos.at(0).toInt(), argumentos.at(1).toInt());
            return conexao.send(mensagem.createReply(caixa_na_janela(*objeto).contains(ponto)));
        }
        return ponte->handleMessage(mensagem, conexao);
    }

private:
    QPointer<QDBusVirtualObject> ponte;
};

// Once the bridge has put its own object at the path: it does so when it is turned on.
void ficar_no_lugar_da_ponte(QObject& dono)
{
    QDBusConnection conexao(conexao_da_ponte);
    if (!conexao.isConnected()) {
        return;
    }
    auto* ponte = qobject_cast<QDBusVirtualObject*>(conexao.objectRegisteredAt(caminho_dos_objetos));
    if (ponte == nullptr || dynamic_cast<RespostaDasCaixas*>(ponte) != nullptr) {
        return;
    }
    auto* resposta = new RespostaDasCaixas(*ponte);
    resposta->setParent(&dono);
    conexao.unregisterObject(caminho_dos_objetos);
    if (!conexao.registerVirtualObject(caminho_dos_objetos, resposta, QDBusConnection::SubPath)) {
        // Qt's own object goes back where it was, and the window keeps Qt's answers.
        conexao.registerVirtualObject(caminho_dos_objetos, ponte, QDBusConnection::SubPath);
        delete resposta;
    }
}

// Qt tells of the bridge's start only to an observer object; the bridge puts its object at the path just
// after it tells.
class ObservadorDaPonte final : public QAccessible::ActivationObserver {
public:
    explicit ObservadorDaPonte(QWidget& janela) : janela(&janela) {}

    void accessibilityActiveChanged(bool ativa) override
    {
        if (ativa && !janela.isNull()) {
            QMetaObject::invokeMethod(
                janela,
                [alvo = janela] {
                    if (!alvo.isNull()) {
                        ficar_no_lugar_da_ponte(*alvo);
                    }
                },
                Qt::QueuedConnection);
        }
    }

private:
    QPointer<QWidget> janela;
};

}  // namespace

void corrigir_caixa_do_controle_na_janela(QWidget& janela)
{
    auto* observador = new ObservadorDaPonte(janela);
    QAccessible::installActivationObserver(observador);
    QObject::connect(&janela, &QObject::destroyed, [observador] {
        QAccessible::removeActivationObserver(observador);
        delete observador;
    });
    if (QAccessible::isActive()) {
        ficar_no_lugar_da_ponte(janela);
    }
}

#else

void corrigir_caixa_do_controle_na_janela(QWidget&) {}

#endif
