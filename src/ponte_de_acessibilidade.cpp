// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ponte_de_acessibilidade.h"

#include <QAccessible>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace {

void anunciar_janela_ativa(QWidget& janela)
{
    if (!janela.isActiveWindow()) {
        return;
    }
    QAccessible::State ativa;
    ativa.active = true;
    QAccessibleStateChangeEvent ativacao(&janela, ativa);
    QAccessible::updateAccessibility(&ativacao);
    if (QWidget* foco = janela.focusWidget()) {
        QAccessibleEvent focado(foco, QAccessible::Focus);
        QAccessible::updateAccessibility(&focado);
    }
}

// Qt tells of the bridge's start only to an observer object; this one hands the news on.
class ObservadorDaPonte final : public QAccessible::ActivationObserver {
public:
    explicit ObservadorDaPonte(QWidget& janela) : janela(&janela) {}

    void accessibilityActiveChanged(bool ativa) override
    {
        // A window that becomes active from now on is announced by Qt itself.
        if (!ativa || janela.isNull() || !janela->isActiveWindow()) {
            return;
        }
        // The bridge says it is active before it can send: what is sent from here is dropped.
        QMetaObject::invokeMethod(
            janela,
            [alvo = janela] {
                if (!alvo.isNull()) {
                    anunciar_janela_ativa(*alvo);
                }
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<QWidget> janela;
};

}  // namespace

void anunciar_quando_a_ponte_abrir(QWidget& janela)
{
    auto* observador = new ObservadorDaPonte(janela);
    QAccessible::installActivationObserver(observador);
    QObject::connect(&janela, &QObject::destroyed, [observador] {
        QAccessible::removeActivationObserver(observador);
        delete observador;
    });
}
