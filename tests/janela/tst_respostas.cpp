// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The reply engine on its own: which blanks are trimmed and which reply each line gets.
#include "respostas.h"
#include "textos.h"

#include <QTest>

using textos::resposta_como_vai;
using textos::resposta_oi;
using textos::resposta_padrao;

// Checks two functions, aparar_brancos and escolher_resposta, against tables of input and expected
// result. Qt Test pairs the slots by name: it runs each one ending in _data first to fill a table,
// then calls its partner once for each row. The partner fetches the row's columns by name and
// type, so a column and its QFETCH must change together. The trimming tests take single characters
// first and then whole texts; the reply test compares with the texts shared through textos.h.
class TesteRespostas : public QObject {
    Q_OBJECT

private slots:
    void brancos_aparados_data();
    void brancos_aparados();
    void so_as_pontas_aparadas_data();
    void so_as_pontas_aparadas();
    void resposta_escolhida_data();
    void resposta_escolhida();
};

void TesteRespostas::brancos_aparados_data()
{
    QTest::addColumn<char16_t>("caractere");
    QTest::addColumn<bool>("branco");

    // These are Unicode's White_Space characters and the four separators U+001C to U+001F. Each
    // fits in one UTF-16 unit, so a char16_t column can hold it.
    const char16_t listados[] = {0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x001C, 0x001D, 0x001E, 0x001F, 0x0020,
                                 0x0085, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
                                 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (const char16_t c : listados) {
        // The row is named by code point, since the character itself would be invisible in a
        // report.
        QTest::addRow("U+%04X is blank", unsigned(c)) << c << true;
    }
    // Look blank or sit next to a blank, but are not in the set.
    const char16_t outros[] = {0x0000, 0x0008, 0x000E, 0x001B, 0x007F, 0x0084, 0x0086, 0x009F, 0x00AD, 0x180E,
                               0x200B, 0x200C, 0x200D, 0x2027, 0x202A, 0x2060, 0x2800, 0x3164, 0xFEFF, 0xFFA0};
    for (const char16_t c : outros) {
        QTest::addRow("U+%04X is not blank", unsigned(c)) << c << false;
    }
}

void TesteRespostas::brancos_aparados()
{
    QFETCH(char16_t, caractere);
    QFETCH(bool, branco);
    // Built from a QChar rather than a C string, so that the U+0000 row gives a text of one
    // character and not an empty one.
    const QString c(QChar{caractere});
    const QString oi = QStringLiteral("hi");
    QCOMPARE(aparar_brancos(c + oi + c), branco ? oi : c + oi + c);
    // A text with nothing but blanks must run out cleanly: three U+0020 give an empty text, while
    // three U+200B come back whole. QString compares null and empty as equal, so either passes.
    QCOMPARE(aparar_brancos(c + c + c), branco ? QString() : c + c + c);
}

void TesteRespostas::so_as_pontas_aparadas_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("aparado");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("only blanks of many kinds") << QStringLiteral(" \t\u3000\u2029\n\u00A0") << QString();
    QTest::newRow("inner blanks stay") << QStringLiteral("\t how  \u00A0are\tyou? \n")
                                       << QStringLiteral("how  \u00A0are\tyou?");
    QTest::newRow("one character") << QStringLiteral("  x  ") << QStringLiteral("x");
    QTest::newRow("nothing to trim") << QStringLiteral("Hi!") << QStringLiteral("Hi!");
    // U+1F600 takes two UTF-16 units, D83D and DE00: trimming must stop at the pair and not cut it
    // in half.
    QTest::newRow("characters outside the BMP at the ends")
        << QStringLiteral(" \U0001F600 hi \U0001F600 ") << QStringLiteral("\U0001F600 hi \U0001F600");
    QTest::newRow("zero width space is kept") << QStringLiteral("\u200Bhi ") << QStringLiteral("\u200Bhi");
}

void TesteRespostas::so_as_pontas_aparadas()
{
    QFETCH(QString, texto);
    QFETCH(QString, aparado);
    QCOMPARE(aparar_brancos(texto), aparado);
}

void TesteRespostas::resposta_escolhida_data()
{
    QTest::addColumn<QString>("entrada_texto");
    QTest::addColumn<QString>("resposta");

    QTest::newRow("hi") << QStringLiteral("hi") << resposta_oi;
    QTest::newRow("HI") << QStringLiteral("HI") << resposta_oi;
    QTest::newRow("Hi") << QStringLiteral("Hi") << resposta_oi;
    QTest::newRow("hI") << QStringLiteral("hI") << resposta_oi;
    QTest::newRow("hi!") << QStringLiteral("hi!") << resposta_padrao;
    QTest::newRow("hi there") << QStringLiteral("hi there") << resposta_padrao;
    // No row has blanks at its ends, so this table does not settle whether escolher_resposta
    // trims.
    QTest::newRow("h i") << QStringLiteral("h i") << resposta_padrao;
    QTest::newRow("hi with inner no-break space") << QStringLiteral("h\u00A0i") << resposta_padrao;
    QTest::newRow("fullwidth hi") << QStringLiteral("\uFF48\uFF49") << resposta_padrao;
    // Lowercasing can turn U+0130 into a plain i, which would make this match "hi"; the row rules
    // that out.
    QTest::newRow("dotted capital I") << QStringLiteral("H\u0130") << resposta_padrao;
    QTest::newRow("hi with soft hyphen") << QStringLiteral("h\u00ADi") << resposta_padrao;
    QTest::newRow("hi prefix only") << QStringLiteral("h") << resposta_padrao;
    QTest::newRow("How are you?") << QStringLiteral("How are you?") << resposta_como_vai;
    QTest::newRow("how are you?") << QStringLiteral("how are you?") << resposta_como_vai;
    QTest::newRow("HOW ARE YOU?") << QStringLiteral("HOW ARE YOU?") << resposta_como_vai;
    QTest::newRow("hOw ArE yOu?") << QStringLiteral("hOw ArE yOu?") << resposta_como_vai;
    QTest::newRow("no question mark") << QStringLiteral("How are you") << resposta_padrao;
    QTest::newRow("two blanks inside") << QStringLiteral("How  are you?") << resposta_padrao;
    QTest::newRow("tab inside") << QStringLiteral("How\tare you?") << resposta_padrao;
    QTest::newRow("fullwidth question mark") << QStringLiteral("How are you\uFF1F") << resposta_padrao;
    QTest::newRow("empty") << QString() << resposta_padrao;
    QTest::newRow("other text") << QStringLiteral("Ombrelix") << resposta_padrao;
}

void TesteRespostas::resposta_escolhida()
{
    QFETCH(QString, entrada_texto);
    QFETCH(QString, resposta);
    QCOMPARE(escolher_resposta(entrada_texto), resposta);
}

// No application object is created, so these tests cannot rely on an event loop.
QTEST_APPLESS_MAIN(TesteRespostas)
#include "tst_respostas.moc"
