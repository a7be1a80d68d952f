// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The monkey's random choices, which depend on the seed alone, the texts it types and pastes, and the
// way any text is printed in a line of the run's log.
#pragma once

#include <QString>

#include <random>

using Gerador = std::mt19937_64;

// A number from `menor` to `maior`, both included.
int sortear(Gerador& gerador, int menor, int maior);
bool chance(Gerador& gerador, int por_cento);

// A word, a blank, a control or a known phrase.
QString pedaco_aleatorio(Gerador& gerador);
// Up to `pedacos_no_maximo` pieces in a row.
QString texto_aleatorio(Gerador& gerador, int pedacos_no_maximo);
// One of the phrases between blanks: the lines that get the replies of their own.
QString frase_entre_brancos(Gerador& gerador);

// A text as it may be printed on one line: controls and invisible characters as escapes, long ones cut.
QString legivel(const QString& texto, qsizetype ate = 48);
