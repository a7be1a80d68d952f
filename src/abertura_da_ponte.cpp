// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "abertura_da_ponte.h"

#include <QAccessible>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace {

// Turns Qt's notice that accessibility has become active into a later call of `acao`. The observer
// only queues the work; ao_abrir_a_ponte installs it and ties its removal to the window's
// destruction.
class ObservadorDaPonte final : public QAccessible::ActivationObserver {
public:
    ObservadorDaPonte(QWidget& janela, std::function<void(QWidget&)> acao) : janela(&janela), acao(std::move(acao)) {}

    void accessibilityActiveChanged(bool ativa) override
    {
        if (!ativa || janela.isNull()) {
            return;
        }
        // The lambda copies the guarded pointer and the action, so it needs nothing of the
        // observer when it runs.
        QMetaObject::invokeMethod(
            janela,
            [alvo = janela, acao = acao] {
                if (!alvo.isNull()) {
                    acao(*alvo);
                }
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<QWidget> janela;
    std::function<void(QWidget&)> acao;
};

}  // namespace

void ao_abrir_a_ponte(QWidget& janela, std::function<void(QWidget&)> acao)
{
    auto* observador = new ObservadorDaPonte(janela, std::move(acao));
    QAccessible::installActivationObserver(observador);
    // Removed first, then deleted: otherwise Qt would keep a pointer to a freed observer.
    QObject::connect(&janela, &QObject::destroyed, [observador] {
        QAccessible::removeActivationObserver(observador);
        delete observador;
    });
}
