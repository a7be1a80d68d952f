// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The reply engine: what Ombrelix answers to a typed line.
#pragma once

#include <QString>
#include <QStringView>

// The text without the blanks at either end. The blanks are the ASCII controls tab to carriage return
// and U+001C to U+001F, the space, and the Unicode spaces and line and paragraph separators.
QString aparar_brancos(QStringView texto);

// The reply to a trimmed line: the first rule whose phrase equals it, ignoring the case of A to Z
// alone, or the default reply.
QString escolher_resposta(QStringView entrada_texto);

// Handles a click on the send button: answers the line in the entry field in the transcript and aloud.
void processar_entrada();
