// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What `cmake --install` puts in place, checked the way the desktop and its tools read it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Installs the build once into a temporary prefix and then examines the resulting tree: desktop
// entry, AppStream metadata, icons and launcher. The install happens in initTestCase, which Qt
// Test runs before the other slots, and they reach its result through paths under that shared
// prefix. Outside tools run through one helper that returns exit code and output, so a failed
// check can show what the tool printed. The launcher test swaps the installed program for a moment
// and must put it back, as its next row uses the same tree.
const QString id = QStringLiteral("org.ombrelix.Ombrelix");

struct Saida {
    // Stays -1 when the process did not start, crashed or ran out of time, so a comparison with 0
    // fails in those cases too.
    int estado = -1;
    QString texto;
};

Saida executar(const QString& programa, const QStringList& argumentos,
               const QProcessEnvironment& ambiente = QProcessEnvironment::systemEnvironment())
{
    QProcess processo;
    processo.setProcessEnvironment(ambiente);
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(programa, argumentos);
    // The wait is in milliseconds, two minutes in all, and also returns false when the program
    // could not be started.
    if (!processo.waitForFinished(120000) || processo.exitStatus() != QProcess::NormalExit) {
        return {};
    }
    return {processo.exitCode(), QString::fromUtf8(processo.readAll())};
}

// A file that cannot be opened reads as empty text, so callers fail at their check of the
// contents.
QString ler(const QString& caminho)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll()) : QString();
}

}  // namespace

class TesteInstalacao : public QObject {
    Q_OBJECT

    QTemporaryDir prefixo;

    QString em(const QString& caminho) const { return prefixo.filePath(caminho); }
    QString entrada_desktop() const
    {
        return em(QStringLiteral("share/applications/") + id + QStringLiteral(".desktop"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(prefixo.isValid());
        const Saida instalacao =
            executar(QStringLiteral(CMAKE_COMMAND), {QStringLiteral("--install"), QStringLiteral(DIRETORIO_BUILD),
                                                     QStringLiteral("--prefix"), prefixo.path()});
        QVERIFY2(instalacao.estado == 0, qPrintable(instalacao.texto));
    }

    void entrada_desktop_valida()
    {
        const Saida validacao = executar(QStringLiteral("desktop-file-validate"), {entrada_desktop()});
        // The validator can print warnings and still exit with 0, so its output, standard error
        // included, must be empty as well.
        QVERIFY2(validacao.estado == 0 && validacao.texto.isEmpty(), qPrintable(validacao.texto));
    }

    void metadados_appstream_validos()
    {
        const Saida validacao =
            executar(QStringLiteral("appstreamcli"),
                     {QStringLiteral("validate"), QStringLiteral("--no-net"),
                      em(QStringLiteral("share/metainfo/") + id + QStringLiteral(".metainfo.xml"))});
        QVERIFY2(validacao.estado == 0, qPrintable(validacao.texto));
    }

    void icone_no_tema_hicolor()
    {
        const QString icone =
            ler(em(QStringLiteral("share/icons/hicolor/scalable/apps/") + id + QStringLiteral(".svg")));
        QXmlStreamReader svg(icone);
        QVERIFY(svg.readNextStartElement());
        QCOMPARE(svg.name(), QStringLiteral("svg"));
        // The reader reports malformed XML only on reaching it, so the whole file is read before
        // asking for errors.
        while (!svg.atEnd()) {
            svg.readNext();
        }
        QVERIFY2(!svg.hasError(), qPrintable(svg.errorString()));
        // The line breaks on both sides make this a whole-line match: the id followed by ".svg"
        // would not pass.
        QVERIFY(ler(entrada_desktop()).contains(QStringLiteral("\nIcon=") + id + u'\n'));
    }

    // Beside the SVG, a PNG in each fixed size of the theme, for whatever reads no SVG; a desktop picks
    // the folder by the size that it names, so the picture must be of that size. A PNG gives its width and
    // height in its first chunk, IHDR, as 32-bit big-endian numbers.
    void icone_png_em_cada_tamanho_data()
    {
        QTest::addColumn<int>("lado");
        for (const int lado : {16, 24, 32, 48, 64, 128, 256}) {
            QTest::addRow("%dx%d", lado, lado) << lado;
        }
    }

    void icone_png_em_cada_tamanho()
    {
        QFETCH(int, lado);
        QFile png(em(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(lado) + id + QStringLiteral(".png")));
        QVERIFY2(png.open(QIODevice::ReadOnly), qPrintable(png.fileName()));
        // Signature (8 bytes), chunk length (4), chunk type (4), width (4) and height (4) make 24,
        // which puts the width at offset 16 and the height at 20.
        const QByteArray inicio = png.read(24);
        QVERIFY(inicio.size() == 24);
        QCOMPARE(inicio.first(8), QByteArray("\x89PNG\r\n\x1a\n"));
        QCOMPARE(inicio.mid(12, 4), QByteArray("IHDR"));
        // Each byte goes through quint8 first, since a signed char of 0x80 or more would spread
        // its sign over the higher bits. For 256 the bytes 0, 0, 1, 0 give 1 << 8.
        const auto numero = [&inicio](int posicao) {
            return (quint32(quint8(inicio[posicao])) << 24) | (quint32(quint8(inicio[posicao + 1])) << 16) |
                   (quint32(quint8(inicio[posicao + 2])) << 8) | quint32(quint8(inicio[posicao + 3]));
        };
        QCOMPARE(numero(16), quint32(lado));
        QCOMPARE(numero(20), quint32(lado));
    }

    // The desktop entry starts the launcher, which finds the system's `say` first and the project's
    // only where the system has none. A stand-in for the program reports which one it would run.
    void lancador_prefere_o_say_do_sistema_data()
    {
        QTest::addColumn<bool>("sistema_tem_say");
        QTest::newRow("system without say") << false;
        QTest::newRow("system with its own say") << true;
    }

    void lancador_prefere_o_say_do_sistema()
    {
        QFETCH(bool, sistema_tem_say);

        // Matches only a command without arguments or blanks, so the capture is the launcher's
        // path alone.
        const QRegularExpressionMatch exec =
            QRegularExpression(QStringLiteral("\nExec=(\\S+)\n")).match(ler(entrada_desktop()));
        QVERIFY(exec.hasMatch());
        const QString lancador = exec.captured(1);
        QVERIFY(QFileInfo(lancador).isExecutable());

        QTemporaryDir copia;
        QVERIFY(copia.isValid());
        const QString programa = em(QStringLiteral("bin/ombrelix"));
        QVERIFY(QFile::rename(programa, copia.filePath(QStringLiteral("ombrelix"))));
        QFile substituto(programa);
        QVERIFY(substituto.open(QIODevice::WriteOnly));
        substituto.write("#!/bin/sh\ncommand -v say\n");
        substituto.close();
        QVERIFY(substituto.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        QTemporaryDir sistema;
        QVERIFY(sistema.isValid());
        const QString say_do_sistema = sistema.filePath(QStringLiteral("say"));
        if (sistema_tem_say) {
            // The copy keeps the executable permission, without which the lookup would pass it
            // over; it is only looked up, not run.
            QVERIFY(QFile::copy(programa, say_do_sistema));
        }
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        // The temporary folder comes first, so a `say` in it wins over any in the folders after
        // it.
        ambiente.insert(QStringLiteral("PATH"), sistema.path() + QStringLiteral(":/usr/bin:/bin"));
        const Saida saida = executar(lancador, {}, ambiente);

        QFile::remove(programa);
        QVERIFY(QFile::rename(copia.filePath(QStringLiteral("ombrelix")), programa));
        QCOMPARE(saida.estado, 0);
        QCOMPARE(saida.texto.trimmed(), sistema_tem_say ? say_do_sistema : em(QStringLiteral("libexec/ombrelix/say")));
    }
};

QTEST_GUILESS_MAIN(TesteInstalacao)
#include "tst_instalacao.moc"
