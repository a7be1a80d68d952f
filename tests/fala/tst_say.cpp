// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The project's own speech command, heard through the WAV files it writes.
#include "textos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Runs the speech command as a separate process and judges it by its exit status, its standard
// error and the WAV files it writes. Helpers start the commands, measure a file with soxi and read
// files whole, while the test slots compare the results with espeak-ng's own output or with a
// second run. Failure cases change only the child's environment, pointing it at sound devices that
// do not exist or at a linked copy of espeak-ng's data with pieces left out. Files go to one
// temporary folder shared by the tests.
struct Resultado {
    int estado = -1;
    QString erros;
};

// Gives the exit status and the error text, or a status of -1 with no text when the command does
// not start, crashes or hangs. Tests that expect a failure compare with exactly 1, so a crash does
// not pass for an orderly refusal.
Resultado executar_say(const QStringList& argumentos, const QByteArray& entrada = {},
                       const QProcessEnvironment& ambiente = QProcessEnvironment::systemEnvironment())
{
    QProcess say;
    say.setProcessEnvironment(ambiente);
    say.start(QStringLiteral(COMANDO_SAY), argumentos);
    if (!say.waitForStarted()) {
        return {};
    }
    say.write(entrada);
    // Ends the input, so that a command reading its text from standard input does not wait for
    // more.
    say.closeWriteChannel();
    // A guard against a hang, not a measure of speed.
    if (!say.waitForFinished(60000) || say.exitStatus() != QProcess::NormalExit) {
        say.kill();
        say.waitForFinished();
        return {};
    }
    return {say.exitCode(), QString::fromUtf8(say.readAllStandardError())};
}

// The length in seconds of a sound file, as sox reads it.
double duracao(const QString& arquivo)
{
    QProcess soxi;
    soxi.start(QStringLiteral("soxi"), {QStringLiteral("-D"), arquivo});
    if (!soxi.waitForFinished(30000) || soxi.exitCode() != 0) {
        // Below any length the tests accept, so a file that is missing or that soxi cannot read
        // fails their lower bounds.
        return -1;
    }
    return soxi.readAllStandardOutput().trimmed().toDouble();
}

QByteArray conteudo(const QString& arquivo)
{
    QFile f(arquivo);
    // An unreadable file gives no bytes, and two such files would compare equal. A test that
    // compares contents therefore has to establish separately that there is speech in them.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Where espeak-ng's own command finds its data.
QString dados_do_espeak()
{
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("--version")});
    if (!espeak.waitForFinished(30000)) {
        return {};
    }
    // Takes what follows the marker: "Data at: /usr/share/espeak-ng-data" gives the folder alone.
    // Without the marker the result is empty, and the caller's check for a folder has to catch
    // that.
    return QString::fromUtf8(espeak.readAllStandardOutput()).section(QStringLiteral("Data at: "), 1).trimmed();
}

// A copy of the folder `origem` in `destino` made of links, but for the paths under it named in `sem`.
bool copiar_sem(const QString& origem, const QString& destino, const QStringList& sem, const QString& relativo = {})
{
    if (!QDir().mkpath(destino)) {
        return false;
    }
    for (const QFileInfo& entrada :
         QDir(origem).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        const QString caminho = relativo + entrada.fileName();
        const QString alvo = destino + u'/' + entrada.fileName();
        // True for a folder that has an omitted path somewhere below it. The added slash makes
        // only whole names match, so a folder "voice" is not taken for the parent of
        // "voices/!v/robosoft".
        const bool contem = std::any_of(sem.begin(), sem.end(),
                                        [&](const QString& tirado) { return tirado.startsWith(caminho + u'/'); });
        if (sem.contains(caminho)) {
            continue;
        }
        // A link to a folder would show everything in it, so a folder on the way to an omitted
        // path is made for real and its entries are handled one by one. To leave out
        // "voices/!v/robosoft", "voices" and "voices/!v" become real folders, and their other
        // entries are links.
        if (!(contem ? copiar_sem(entrada.filePath(), alvo, sem, caminho + u'/')
                     : QFile::link(entrada.filePath(), alvo))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the one it is named after. The folder lasts as long as this object, so rows that use the
// same file name write over each other's file.
class TesteSay : public QObject {
    Q_OBJECT

    QTemporaryDir pasta;

    QString arquivo(const char* nome) const { return pasta.filePath(QString::fromLatin1(nome)); }

private slots:
    void grava_fala_de_duracao_plausivel_data();
    void grava_fala_de_duracao_plausivel();
    void grava_o_que_o_espeak_ng_grava_data();
    void grava_o_que_o_espeak_ng_grava();
    void texto_pela_entrada_padrao();
    void zarvox_tem_voz_propria();
    void voz_desconhecida_falha();
    void sem_dispositivo_de_som_falha_em_uma_linha();
    void dados_que_o_espeak_ng_nao_carrega_falham_em_uma_linha_data();
    void dados_que_o_espeak_ng_nao_carrega_falham_em_uma_linha();
};

void TesteSay::grava_fala_de_duracao_plausivel_data()
{
    QTest::addColumn<QStringList>("palavras");

    QTest::newRow("one word") << QStringList{QStringLiteral("Hi")};
    QTest::newRow("a reply with punctuation") << QStringList{textos::resposta_como_vai};
    // The command has to join its remaining arguments into one speech, as a shell passes an
    // unquoted sentence.
    QTest::newRow("words as separate arguments")
        << QStringList{QStringLiteral("Just"), QStringLiteral("call"), QStringLiteral("'Ombrelix'"),
                       QStringLiteral("to"),   QStringLiteral("ask"),  QStringLiteral("questions")};
    QTest::newRow("the longest reply") << QStringList{textos::resposta_padrao};
}

void TesteSay::grava_fala_de_duracao_plausivel()
{
    QFETCH(QStringList, palavras);
    const QString wav = arquivo("fala.wav");
    const Resultado r =
        executar_say(QStringList{QStringLiteral("-v"), QStringLiteral("Zarvox"), QStringLiteral("-o"), wav} + palavras);
    // Compared before the status, so that a failure shows the command's own message.
    QCOMPARE(r.erros, QString());
    QCOMPARE(r.estado, 0);

    // Spoken English runs at one to four words a second, with a little silence around it.
    const auto n = double(palavras.join(u' ').split(u' ', Qt::SkipEmptyParts).size());
    const double segundos = duracao(wav);
    // The six words of "Just call 'Ombrelix' to ask questions" may take from 1.5 to 7 seconds, and
    // the single "Hi" from 0.25 to 2. The added second leaves room for the silence, which weighs
    // most in a short text.
    QVERIFY2(segundos >= n * 0.25 && segundos <= n * 1.0 + 1.0, qPrintable(QString::number(segundos)));
}

void TesteSay::grava_o_que_o_espeak_ng_grava_data()
{
    QTest::addColumn<QString>("resposta");
    QTest::newRow("reply 1") << textos::resposta_oi;
    QTest::newRow("reply 2") << textos::resposta_como_vai;
    QTest::newRow("default") << textos::resposta_padrao;
}

// The whole speech, with the pause that ends it, as espeak-ng's own command writes it: header and samples.
void TesteSay::grava_o_que_o_espeak_ng_grava()
{
    QFETCH(QString, resposta);
    const QString nosso = arquivo("say.wav");
    const QString do_espeak = arquivo("espeak-ng.wav");
    QCOMPARE(
        executar_say({QStringLiteral("-v"), QStringLiteral("Zarvox"), QStringLiteral("-o"), nosso, resposta}).estado,
        0);
    QProcess espeak;
    // The voice is named here as espeak-ng knows it, while the command under test is asked for
    // Zarvox.
    espeak.start(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-v"), QStringLiteral("en-us+robosoft"), QStringLiteral("-w"), do_espeak, resposta});
    QVERIFY2(espeak.waitForFinished(60000) && espeak.exitCode() == 0,
             "espeak-ng is needed: scripts/install-deps installs it");
    const QByteArray esperado = conteudo(do_espeak);
    // More than the 44-byte header and half a second of sound, as 22050 bytes are 11025 samples of
    // 16 bits. Without this, two empty files would pass the comparison below.
    QVERIFY(esperado.size() > 44 + 22050);
    QCOMPARE(conteudo(nosso), esperado);
}

void TesteSay::texto_pela_entrada_padrao()
{
    const QString pelos_argumentos = arquivo("argumentos.wav");
    const QString pela_entrada = arquivo("entrada.wav");
    QCOMPARE(executar_say({QStringLiteral("-o"), pelos_argumentos, QStringLiteral("How are you?")}).estado, 0);
    // The text ends in a newline here and not in the argument above, so equal files also show that
    // the newline adds nothing to the speech.
    QCOMPARE(executar_say({QStringLiteral("-o"), pela_entrada}, "How are you?\n").estado, 0);

    // Shows that there is speech in the file before equality is taken to mean anything.
    QVERIFY(duracao(pela_entrada) > 0.2);
    QCOMPARE(conteudo(pela_entrada), conteudo(pelos_argumentos));
}

void TesteSay::zarvox_tem_voz_propria()
{
    const QString comum = arquivo("comum.wav");
    const QString zarvox = arquivo("zarvox.wav");
    QCOMPARE(executar_say({QStringLiteral("-o"), comum, QStringLiteral("Thank you")}).estado, 0);
    QCOMPARE(executar_say({QStringLiteral("-v"), QStringLiteral("Zarvox"), QStringLiteral("-o"), zarvox,
                           QStringLiteral("Thank you")})
                 .estado,
             0);
    // An empty or missing file would also differ from the common voice, so the length is checked
    // first.
    QVERIFY(duracao(zarvox) > 0.2);
    QVERIFY(conteudo(zarvox) != conteudo(comum));
}

void TesteSay::voz_desconhecida_falha()
{
    const QString wav = arquivo("nada.wav");
    const Resultado r =
        executar_say({QStringLiteral("-v"), QStringLiteral("Nobody"), QStringLiteral("-o"), wav, QStringLiteral("hi")});
    QCOMPARE(r.estado, 1);
    QCOMPARE(r.erros, QStringLiteral("say: unknown voice 'Nobody'\n"));
    // The voice has to be refused before the output file is made, so that a failed run leaves
    // nothing behind.
    QVERIFY(!QFile::exists(wav));
}

void TesteSay::sem_dispositivo_de_som_falha_em_uma_linha()
{
#ifndef Q_OS_LINUX
    QSKIP("the sound libraries sent astray here are Linux's");
#endif
    // Whatever this machine has, the sound libraries are sent to a card and a server that do not exist.
    const QString alsa = arquivo("alsa.conf");
    QFile conf(alsa);
    QVERIFY(conf.open(QIODevice::WriteOnly));
    // Defines ALSA's default device as a card number that no ordinary machine reaches, so opening
    // it fails even where there is real sound hardware.
    conf.write("pcm.!default { type hw card 99 device 0 }\n");
    conf.close();
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("ALSA_CONFIG_PATH"), alsa);
    // No server listens at this path, so the PulseAudio route fails as well. Both have to be
    // closed off, or the command could still play through the other.
    ambiente.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + arquivo("no-server"));

    const Resultado r =
        executar_say({QStringLiteral("-v"), QStringLiteral("Zarvox"), QStringLiteral("hi")}, {}, ambiente);
    QCOMPARE(r.estado, 1);
    QCOMPARE(r.erros, QStringLiteral("say: no sound device to play the speech on\n"));
}

// `sem` lists the paths left out of the copied data, relative to its top folder. A %1 in the
// expected error stands for the copy's folder, which is known only once the test runs.
void TesteSay::dados_que_o_espeak_ng_nao_carrega_falham_em_uma_linha_data()
{
    QTest::addColumn<QStringList>("sem");
    QTest::addColumn<int>("estado");
    QTest::addColumn<QString>("erros");
    // The whole data, through the same links: the control, which shows that the copy itself speaks.
    QTest::newRow("whole data") << QStringList() << 0 << QString();
    // espeak-ng would speak the plain en-us voice instead, and exit 0.
    QTest::newRow("robot variant missing")
        << QStringList{QStringLiteral("voices/!v/robosoft")} << 1
        << QStringLiteral(
               "say: espeak-ng cannot load the voice 'Zarvox' (en-us+robosoft): install the package espeak-ng-data\n");
    // Without this table espeak-ng cannot start at all, unlike the row above, where it starts but
    // lacks the voice. The two are expected to give different messages.
    QTest::newRow("phoneme table missing")
        << QStringList{QStringLiteral("phontab")} << 1
        << QStringLiteral("say: cannot start espeak-ng: Error processing file '%1/phontab': No such file or directory: "
                          "install the package espeak-ng-data\n");
}

void TesteSay::dados_que_o_espeak_ng_nao_carrega_falham_em_uma_linha()
{
    QFETCH(QStringList, sem);
    QFETCH(int, estado);
    QFETCH(QString, erros);
    const QString origem = dados_do_espeak();
    QVERIFY2(QFileInfo(origem).isDir(), "espeak-ng is needed: scripts/install-deps installs it");
    // Each row gets a folder of its own, such as "dados-phoneme-table-missing", since links cannot
    // be made over those of an earlier row.
    const QString raiz = arquivo("dados-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    const QString dados = raiz + QStringLiteral("/espeak-ng-data");
    QVERIFY(copiar_sem(origem, dados, sem));
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // Names the folder that holds espeak-ng-data, not that folder itself, which is why the copy is
    // made one level down.
    ambiente.insert(QStringLiteral("ESPEAK_DATA_PATH"), raiz);
    const QString wav = raiz + QStringLiteral("/fala.wav");

    const Resultado r = executar_say(
        {QStringLiteral("-v"), QStringLiteral("Zarvox"), QStringLiteral("-o"), wav, QStringLiteral("Thank you")}, {},
        ambiente);
    QCOMPARE(r.estado, estado);
    // The folder is filled in only where the text has a place for it, as arg() prints a warning
    // when there is none.
    QCOMPARE(r.erros, erros.contains(u"%1") ? erros.arg(dados) : erros);
    // Works both ways: success has to leave a file, and failure must leave none.
    QCOMPARE(QFile::exists(wav), estado == 0);
    if (estado == 0) {
        // Spoken as the system's own data speaks it.
        const QString comum = raiz + QStringLiteral("/comum.wav");
        // Run without the changed environment, so this one reads the installed data. Equal files
        // show that the linked copy alters nothing, and that the failures in the other rows come
        // from the paths left out.
        QCOMPARE(executar_say({QStringLiteral("-v"), QStringLiteral("Zarvox"), QStringLiteral("-o"), comum,
                               QStringLiteral("Thank you")})
                     .estado,
                 0);
        QCOMPARE(conteudo(wav), conteudo(comum));
    }
}

// Runs the tests with a core application and no GUI, so no display is needed.
QTEST_GUILESS_MAIN(TesteSay)
#include "tst_say.moc"
