// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The texts a person sees, as the tests expect them, written out apart from the program's own.
#pragma once

#include <QString>

namespace textos {

// The greeting line and the empty line after it: the transcript as the window opens.
inline const QString saudacao = QStringLiteral("Hi! I'm available to reply your qustions at any time!.\n\n");

inline const QString resposta_oi = QStringLiteral(
    "Hi, Quorvel! My name is Ombrelix! I'm a virtual assistant! I don't have emotions, so I have to simulate them.");
inline const QString resposta_como_vai = QStringLiteral("I'm fine! Thank you to ask!");
inline const QString resposta_padrao = QStringLiteral(
    "Hi, Quorvel! My name is Ombrelix! I'm fine and you? I'm a virtual assistant! I'm available to reply at any "
    "time you want! Just call 'Ombrelix' to ask questions and answeres and all!");

// The two transcript lines of one exchange.
inline QString troca(const QString& usuario, const QString& resposta)
{
    return QStringLiteral("Voc\u00EA: ") + usuario + u'\n' + QStringLiteral("Ombrelix: ") + resposta + u'\n';
}

// The line the window writes on standard error for each click when the speech command cannot start.
inline QString relato_sem_fala(const QString& motivo)
{
    return QStringLiteral("ombrelix: cannot start the speech command 'say': ") + motivo + u'\n';
}

}  // namespace textos
