// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ponte_de_acessibilidade.h"

#include "abertura_da_ponte.h"

#include <QAccessible>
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

}  // namespace

void anunciar_quando_a_ponte_abrir(QWidget& janela)
{
    // A window that becomes active from now on is announced by Qt itself; what the bridge would send as it
    // opens is dropped, so the announcement waits for the event loop.
    ao_abrir_a_ponte(janela, anunciar_janela_ativa);
}
