// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The texts a person sees, as the tests expect them, written out apart from the program's own.
#pragma once

#include <QString>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace textos {

// The blanks trimmed from the typed line, listed apart from the program's own table.
inline constexpr std::u16string_view brancos =
    u"\u0009\u000A\u000B\u000C\u000D\u001C\u001D\u001E\u001F\u0020\u0085\u00A0\u1680\u2000\u2001\u2002\u2003"
    u"\u2004\u2005\u2006\u2007\u2008\u2009\u200A\u2028\u2029\u202F\u205F\u3000";

inline bool branco(QChar c)
{
    return brancos.find(c.unicode()) != std::u16string_view::npos;
}

// The text without the blanks at either end.
inline QString aparar(const QString& texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && branco(texto[inicio])) {
        ++inicio;
    }
    while (fim > inicio && branco(texto[fim - 1])) {
        --fim;
    }
    return texto.mid(inicio, fim - inicio);
}

// The text with A to Z, and only those, in lower case.
inline QString minusculas_ascii(QString texto)
{
    for (QChar& c : texto) {
        if (u'A' <= c.unicode() && c.unicode() <= u'Z') {
            c = QChar(char16_t(c.unicode() - u'A' + u'a'));
        }
    }
    return texto;
}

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

// Why the speech command could not start, in the system's own words: those of the user's language, as
// the report carries them, so that the suite holds in any locale.
inline QString motivo_do_sistema(int erro)
{
    return QString::fromLocal8Bit(std::generic_category().message(erro));
}

}  // namespace textos
