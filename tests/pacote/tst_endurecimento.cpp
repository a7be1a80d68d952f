// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The hardening flags the build adds to the flags it is given: what those lack, and nothing that would
// lower what they set.
#include <QProcess>
#include <QTest>

// Runs a CMake script once per row, giving it compile flags, link flags, a build type and whether
// the compiler fortifies by itself, and compares what it prints with the additions expected. The
// data function supplies the rows and the test of the same name runs each in a fresh cmake
// process, so no state passes between rows. An expected value is the compile additions, a bar,
// then the link additions. The match is exact, so the order of the flags counts too.
class TesteEndurecimento : public QObject {
    Q_OBJECT

private slots:
    void acrescenta_so_o_que_falta_data()
    {
        QTest::addColumn<QString>("compilacao");
        QTest::addColumn<QString>("ligacao");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("fortify_do_compilador");
        QTest::addColumn<QString>("acrescentado");

        const QString ligacao_completa = QStringLiteral("LINKER:-z,relro LINKER:-z,now");
        // In the order the script must print them; a row that expects fortification appends its
        // definition after these.
        const QString todas = QStringLiteral("-fstack-protector-strong -fstack-clash-protection -fcf-protection");
        // dpkg-buildflags on Debian 12 and 13, with CPPFLAGS after CXXFLAGS as debhelper passes them to
        // CMake, whose build type is then None.
        QTest::newRow("Debian 12: stack clash, CET and bindnow added")
            << QStringLiteral("-g -O2 -ffile-prefix-map=/x=. -fstack-protector-strong -Wformat "
                              "-Werror=format-security -Wdate-time -D_FORTIFY_SOURCE=2")
            << QStringLiteral("-Wl,-z,relro") << QStringLiteral("None") << false
            << QStringLiteral("-fstack-clash-protection -fcf-protection|LINKER:-z,now");
        // With nothing to add on either side the bar still stands alone, which tells this result
        // from a script that printed nothing.
        QTest::newRow("Debian 13 with bindnow: nothing added")
            << QStringLiteral("-g -O2 -Werror=implicit-function-declaration -ffile-prefix-map=/x=. "
                              "-fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security "
                              "-fcf-protection -Wdate-time -D_FORTIFY_SOURCE=2")
            << QStringLiteral("-Wl,-z,relro -Wl,-z,now") << QStringLiteral("None") << false << QStringLiteral("|");
        QTest::newRow("a higher _FORTIFY_SOURCE stays")
            << QStringLiteral("-O2 -D_FORTIFY_SOURCE=3") << QString() << QStringLiteral("None") << false
            << todas + u'|' + ligacao_completa;
        // Same flags and build type as the RelWithDebInfo row below; only the true differs, and it
        // alone takes -D_FORTIFY_SOURCE=2 out of the result.
        QTest::newRow("a compiler that fortifies by itself is left to it")
            << QStringLiteral("-O2 -g -DNDEBUG") << QString() << QStringLiteral("RelWithDebInfo") << true
            << todas + u'|' + ligacao_completa;
        // The strong variant is missing from the result because the last stack protector option
        // wins, and it would replace -all.
        QTest::newRow("a stronger stack protector stays")
            << QStringLiteral("-O2 -fstack-protector-all") << QString() << QStringLiteral("None") << false
            << QStringLiteral("-fstack-clash-protection -fcf-protection -D_FORTIFY_SOURCE=2|") + ligacao_completa;
        // An explicit refusal counts as a choice already made, for the linker as well: norelro and
        // lazy leave nothing after the bar.
        QTest::newRow("protections turned off stay off")
            << QStringLiteral("-O2 -fno-stack-protector -fno-stack-clash-protection -fcf-protection=none")
            << QStringLiteral("-Wl,-z,norelro -Wl,-z,lazy") << QStringLiteral("None") << false
            << QStringLiteral("-D_FORTIFY_SOURCE=2|");
        QTest::newRow("RelWithDebInfo: optimised, no -Og")
            << QStringLiteral("-O2 -g -DNDEBUG") << QString() << QStringLiteral("RelWithDebInfo") << false
            << todas + QStringLiteral(" -D_FORTIFY_SOURCE=2|") + ligacao_completa;
        // _FORTIFY_SOURCE has no effect without optimisation, so -Og comes along with it here.
        QTest::newRow("Debug: -Og, so that fortified calls are checked")
            << QStringLiteral("-g") << QString() << QStringLiteral("Debug") << false
            << todas + QStringLiteral(" -Og -D_FORTIFY_SOURCE=2|") + ligacao_completa;
        QTest::newRow("no build type, no optimisation: no -Og, not fortified")
            << QString() << QString() << QString() << false << todas + u'|' + ligacao_completa;
        // An -O option is present, yet the result is that of no optimisation: neither -Og nor the
        // definition is added.
        QTest::newRow("-O0 is no optimisation") << QStringLiteral("-O0 -g") << QString() << QStringLiteral("None")
                                                << false << todas + u'|' + ligacao_completa;
    }

    void acrescenta_so_o_que_falta()
    {
        QFETCH(QString, compilacao);
        QFETCH(QString, ligacao);
        QFETCH(QString, tipo);
        QFETCH(bool, fortify_do_compilador);
        QFETCH(QString, acrescentado);

        QProcess cmake;
        // One stream holds all the output, so a warning from CMake also breaks the comparison, and
        // a failure shows its message.
        cmake.setProcessChannelMode(QProcess::MergedChannels);
        // The -D definitions must come before -P, or the script would not see them.
        cmake.start(QStringLiteral(CMAKE_COMMAND),
                    {QStringLiteral("-DCOMPILACAO=") + compilacao, QStringLiteral("-DLIGACAO=") + ligacao,
                     QStringLiteral("-DTIPO=") + tipo,
                     fortify_do_compilador ? QStringLiteral("-DFORTIFY=ON") : QStringLiteral("-DFORTIFY=OFF"),
                     QStringLiteral("-P"), QStringLiteral(SCRIPT_ENDURECIMENTO)});
        QVERIFY(cmake.waitForFinished(60000));
        const QString saida = QString::fromUtf8(cmake.readAll());
        QVERIFY2(cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0, qPrintable(saida));
        QCOMPARE(saida.trimmed(), acrescentado);
    }
};

QTEST_GUILESS_MAIN(TesteEndurecimento)
#include "tst_endurecimento.moc"
