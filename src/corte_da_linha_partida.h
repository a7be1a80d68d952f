// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The transcript's view shows only the lines that fit whole: nothing of the next one in its bottom margin.
#pragma once

class QPlainTextEdit;

// Paints, from now on, the view's background over all that lies below its last whole line.
void instalar_corte_da_linha_partida(QPlainTextEdit& caixa);
