// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The moment Qt's accessibility bridge opens, which Qt tells only to an observer object of its own.
#pragma once

#include <functional>

class QWidget;

// While `janela` lives, each time the bridge turns on, `acao` runs with `janela` once the event loop is back:
// the bridge says it is on before it can send, and before it has put its objects on the bus.
void ao_abrir_a_ponte(QWidget& janela, std::function<void(QWidget&)> acao);
