// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "lugar_da_ponte.h"

#include <QtGlobal>

#if !defined(Q_OS_MACOS) && !defined(Q_OS_WIN)

#include "abertura_da_ponte.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QWidget>

#include <utility>

namespace {

const QString caminho_dos_objetos = QStringLiteral("/org/a11y/atspi/accessible");
// The name Qt's bridge gives its connection to the accessibility bus.
const QString conexao_da_ponte = QStringLiteral("a11y");

// Whether an object named `nome` already stands at the path, before or behind others of the program's.
bool ja_no_lugar(QDBusVirtualObject* objeto, const QString& nome)
{
    // Walks down the chain through substituido() and ends at the first object that is not a
    // NoLugarDaPonte, or at null.
    for (auto* nosso = dynamic_cast<NoLugarDaPonte*>(objeto); nosso != nullptr;
         nosso = dynamic_cast<NoLugarDaPonte*>(nosso->substituido())) {
        if (nosso->objectName() == nome) {
            return true;
        }
    }
    return false;
}

// Layers a new object over whatever holds the path now, so the one registered last is asked first.
// Does nothing while the bus is not connected, the path is empty, or an object of this name is
// already in the chain.
void tomar_o_lugar(QWidget& janela, const QString& nome,
                   const std::function<NoLugarDaPonte*(QDBusVirtualObject&)>& criar)
{
    QDBusConnection conexao(conexao_da_ponte);
    if (!conexao.isConnected()) {
        return;
    }
    auto* anterior = qobject_cast<QDBusVirtualObject*>(conexao.objectRegisteredAt(caminho_dos_objetos));
    if (anterior == nullptr || ja_no_lugar(anterior, nome)) {
        return;
    }
    NoLugarDaPonte* novo = criar(*anterior);
    novo->setObjectName(nome);
    // The window owns it from here, and deleting the window runs the destructor that hands the
    // path back.
    novo->setParent(&janela);
    // A path holds one object at a time, so the old one has to leave before the new one can
    // register.
    conexao.unregisterObject(caminho_dos_objetos);
    if (!conexao.registerVirtualObject(caminho_dos_objetos, novo, QDBusConnection::SubPath)) {
        // The one that was there goes back, and answers as before.
        conexao.registerVirtualObject(caminho_dos_objetos, anterior, QDBusConnection::SubPath);
        // Its destructor finds the path held by another object and leaves it alone.
        delete novo;
    }
}

}  // namespace

QAccessibleInterface* objeto_do_caminho(const QString& caminho)
{
    const QStringList partes = caminho.split(u'/');
    // "/org/a11y/atspi/accessible/42" splits into six parts, the first empty, with 42 at index 5;
    // a last part that is no number, such as "root", gives null.
    if (partes.size() != 6) {
        return nullptr;
    }
    bool numero = false;
    const QAccessible::Id id = partes.at(5).toUInt(&numero);
    QAccessibleInterface* objeto = numero ? QAccessible::accessibleInterface(id) : nullptr;
    return objeto != nullptr && objeto->isValid() ? objeto : nullptr;
}

// Climbs from the object itself, so a window gives itself; null when no ancestor is a window or
// dialog.
QAccessibleInterface* janela_de(QAccessibleInterface* objeto)
{
    while (objeto != nullptr && objeto->role() != QAccessible::Window && objeto->role() != QAccessible::Dialog) {
        objeto = objeto->parent();
    }
    return objeto;
}

NoLugarDaPonte::~NoLugarDaPonte()
{
    QDBusConnection conexao(conexao_da_ponte);
    // Only the object now at the path may hand it back; with another layered over it, the path
    // stays as it is.
    if (!anterior.isNull() && conexao.isConnected() && conexao.objectRegisteredAt(caminho_dos_objetos) == this) {
        conexao.unregisterObject(caminho_dos_objetos);
        conexao.registerVirtualObject(caminho_dos_objetos, anterior, QDBusConnection::SubPath);
    }
}

QString NoLugarDaPonte::introspect(const QString& caminho) const
{
    return anterior.isNull() ? QString() : anterior->introspect(caminho);
}

bool NoLugarDaPonte::handleMessage(const QDBusMessage& mensagem, const QDBusConnection& conexao)
{
    // What responder() declines goes down the chain.
    return responder(mensagem, conexao) || passar(mensagem, conexao);
}

bool NoLugarDaPonte::passar(const QDBusMessage& mensagem, const QDBusConnection& conexao)
{
    return !anterior.isNull() && anterior->handleMessage(mensagem, conexao);
}

void ficar_no_lugar_da_ponte(QWidget& janela, const QString& nome,
                             const std::function<NoLugarDaPonte*(QDBusVirtualObject&)>& criar)
{
    ao_abrir_a_ponte(janela, [nome, criar](QWidget& alvo) { tomar_o_lugar(alvo, nome, criar); });
    // If the bridge is open already, the place is taken at once; a later opening finds the name
    // there and adds no second object.
    if (QAccessible::isActive()) {
        tomar_o_lugar(janela, nome, criar);
    }
}

#endif
