// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The magnifiers' control window's title, by which the suites find its window in the shell.
#pragma once

#include <QString>

inline const QString titulo_da_janela_de_controle = QStringLiteral("Janela de controle");
