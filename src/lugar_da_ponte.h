// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The path at which Qt's AT-SPI bridge answers for every accessible object: an object of the program's can
// stand there in the bridge's stead, answer some calls itself and hand every other on to the one it replaced.
#pragma once

#include <QDBusVirtualObject>
#include <QPointer>

#include <functional>

class QAccessibleInterface;
class QWidget;

// What a path of the bridge names: the object whose accessibility id is its last part, as Qt gives it.
QAccessibleInterface* objeto_do_caminho(const QString& caminho);

// The window that the bridge counts window coordinates from: `objeto` itself or its nearest ancestor that
// is a window or a dialog.
QAccessibleInterface* janela_de(QAccessibleInterface* objeto);

class NoLugarDaPonte : public QDBusVirtualObject {
public:
    explicit NoLugarDaPonte(QDBusVirtualObject& anterior) : anterior(&anterior) {}
    NoLugarDaPonte(const NoLugarDaPonte&) = delete;
    NoLugarDaPonte& operator=(const NoLugarDaPonte&) = delete;
    // The object it replaced goes back to the path.
    ~NoLugarDaPonte() override;

    // The object it stands in the stead of.
    QDBusVirtualObject* substituido() const { return anterior; }

    QString introspect(const QString& caminho) const override;
    bool handleMessage(const QDBusMessage& mensagem, const QDBusConnection& conexao) final;

protected:
    // Answers `mensagem` and says so, or says false to hand it on as it came.
    virtual bool responder(const QDBusMessage& mensagem, const QDBusConnection& conexao) = 0;
    // Hands `mensagem` on to the object it replaced.
    bool passar(const QDBusMessage& mensagem, const QDBusConnection& conexao);

private:
    QPointer<QDBusVirtualObject> anterior;
};

// While `janela` lives, from the moment the bridge is on, the object that `criar` makes of the one at the
// path stands there in its stead, named `nome`: once, however many times the bridge says it is on.
void ficar_no_lugar_da_ponte(QWidget& janela, const QString& nome,
                             const std::function<NoLugarDaPonte*(QDBusVirtualObject& anterior)>& criar);
