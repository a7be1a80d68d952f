// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// How far apart the transcript's view lays its lines, as its layout, the cut below its last whole line and
// its height in lines all measure them.
#pragma once

#include <QtGlobal>

class QTextLine;

// How far down the next line starts: Qt's plain text layout rounds a negative leading up.
qreal altura_da_linha(const QTextLine& linha);
