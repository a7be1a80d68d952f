// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "textos_aleatorios.h"

#include "textos.h"

#include <QChar>
#include <QStringList>

#include <array>

namespace {

// Words in several scripts, and the characters that trip text handling up.
const QStringList pedacos = {
    QStringLiteral("hello"),
    QStringLiteral("Ombrelix"),
    QStringLiteral("olá"),
    QStringLiteral("Você"),
    QStringLiteral("ação"),
    QStringLiteral("naïve"),
    QStringLiteral("Straße"),
    QStringLiteral("İı"),
    QStringLiteral("ﬁ"),
    QStringLiteral("Ωμέγα"),
    QStringLiteral("привет"),
    QStringLiteral("مرحبا"),
    QStringLiteral("שלום"),
    QStringLiteral("नमस्ते"),
    QStringLiteral("สวัสดี"),
    QStringLiteral("你好"),
    QStringLiteral("こんにちは"),
    QStringLiteral("안녕하세요"),
    QStringLiteral("ｈｉ"),
    QStringLiteral("𝔥𝔦"),
    QStringLiteral("😀"),
    QStringLiteral("👍🏽"),
    QStringLiteral("👩‍👩‍👧"),
    QStringLiteral("🇧🇷"),
    QStringLiteral("e\u0301"),
    QStringLiteral("\u0301"),
    QStringLiteral("\u200B"),
    QStringLiteral("\u200D"),
    QStringLiteral("\uFEFF"),
    QStringLiteral("\u200E"),
    QStringLiteral("\u202E"),
    QStringLiteral("\u00AD"),
    QStringLiteral("\uFFFC"),
    QStringLiteral("\uFDD0"),
    QStringLiteral("\uFDD1"),
    QStringLiteral("\uFFFD"),
    QStringLiteral("\r\n"),
    QStringLiteral("'"),
    QStringLiteral("\""),
    QStringLiteral("!"),
    QStringLiteral("?"),
    QStringLiteral("\\"),
    QStringLiteral("%s%n"),
    QStringLiteral("<b>x</b>"),
    QStringLiteral("&amp;"),
    QStringLiteral("$(ls)"),
    QStringLiteral("-v"),
    QStringLiteral("Zarvox"),
};

// Controls, and halves of a surrogate pair standing alone.
constexpr std::array<char16_t, 9> estranhos = {0x0000, 0x0001, 0x0008, 0x001B, 0x007F, 0x009F, 0xD83D, 0xDE00, 0xFFFF};

// The two known phrases, in any letter case.
QString frase_aleatoria(Gerador& gerador)
{
    // One draw picks the phrase and one more goes to each letter; the blanks and the question mark
    // take none, as isLetter() is asked first. "hi" costs 3 draws in all, "How are you?" 10.
    QString frase = chance(gerador, 50) ? QStringLiteral("hi") : QStringLiteral("How are you?");
    for (QChar& c : frase) {
        if (c.isLetter() && chance(gerador, 50)) {
            c = c.isUpper() ? c.toLower() : c.toUpper();
        }
    }
    return frase;
}

}  // namespace

// Both ends can come out: 0 and 9 give a span of 10, so a remainder from 0 to 9. `maior` must not
// be below `menor`: one less makes the span 0, and the remainder a division by zero. Each call
// takes one number from the generator, so adding, dropping or reordering calls changes what a
// given seed produces from there on.
int sortear(Gerador& gerador, int menor, int maior)
{
    return menor + int(gerador() % quint64(maior - menor + 1));
}

// The draw runs from 1 to 100, so 0 never holds and 100 always does; a number is used up even
// then.
bool chance(Gerador& gerador, int por_cento)
{
    return sortear(gerador, 1, 100) <= por_cento;
}

QString pedaco_aleatorio(Gerador& gerador)
{
    // Of ten equal outcomes, one gives a phrase, two a blank, one a lone odd character, and the
    // other six an entry of `pedacos`.
    switch (sortear(gerador, 0, 9)) {
    case 0:
        return frase_aleatoria(gerador);
    case 1:
    case 2:
        // sortear() can return its upper end, hence the size less one.
        return QString(QChar(textos::brancos[size_t(sortear(gerador, 0, int(textos::brancos.size()) - 1))]));
    case 3:
        return QString(QChar(estranhos[size_t(sortear(gerador, 0, int(estranhos.size()) - 1))]));
    default:
        return pedacos[sortear(gerador, 0, int(pedacos.size()) - 1)];
    }
}

QString texto_aleatorio(Gerador& gerador, int pedacos_no_maximo)
{
    QString texto;
    // Zero is among the counts, so the text may be empty. The limit counts pieces, not characters.
    const int quantos = sortear(gerador, 0, pedacos_no_maximo);
    for (int i = 0; i < quantos; ++i) {
        // Pieces join with nothing between them, so a lone 0xD83D followed by a lone 0xDE00
        // becomes one valid pair.
        texto += pedaco_aleatorio(gerador);
    }
    return texto;
}

QString frase_entre_brancos(Gerador& gerador)
{
    QString antes;
    QString depois;
    // The count is drawn once, as the loop starts; each side gets none, one or two blanks.
    for (int i = sortear(gerador, 0, 2); i > 0; --i) {
        antes += QChar(textos::brancos[size_t(sortear(gerador, 0, int(textos::brancos.size()) - 1))]);
    }
    for (int i = sortear(gerador, 0, 2); i > 0; --i) {
        depois += QChar(textos::brancos[size_t(sortear(gerador, 0, int(textos::brancos.size()) - 1))]);
    }
    return antes + frase_aleatoria(gerador) + depois;
}

// `ate` counts UTF-16 units read from `texto`, not characters written: an escape turns one unit
// into six characters.
QString legivel(const QString& texto, qsizetype ate)
{
    QString saida;
    for (qsizetype i = 0; i < texto.size() && i < ate; ++i) {
        const QChar c = texto[i];
        // Only the plain blank shows as itself. Qt counts other spaces, such as U+00A0, as
        // printable, so their category is tested too, and they come out as escapes.
        if (c == u' ' || (c.isPrint() && c.category() != QChar::Separator_Space && !c.isSurrogate())) {
            saida += c;
        } else if (c.isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) {
            // A pair is copied whole, even when its second half lies just past `ate`. A half
            // standing alone is escaped below.
            saida += c;
            saida += texto[++i];
        } else {
            saida += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
        }
    }
    if (texto.size() > ate) {
        saida += QStringLiteral("... (%1 characters)").arg(texto.size());
    }
    return u'"' + saida + u'"';
}
