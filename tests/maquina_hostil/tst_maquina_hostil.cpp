// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program on a machine where it cannot run as it should: no display to show its window on, no
// font, a standard error whose reader has gone. Each row starts the program in an environment prepared
// for it; beside each, a control row shows that the check tells the fault apart: a bare Qt window, or a
// shell, under the same condition.
#include "servidor_x_de_teste.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

namespace {

constexpr int espera_ms = 20000;  // a guard against a hang, not a measure of speed

// The environment of this process, with each "NAME=value" of `mudancas` set and each bare "NAME" unset.
QProcessEnvironment ambiente_com(const QStringList& mudancas)
{
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    for (const QString& mudanca : mudancas) {
        if (mudanca.contains(u'=')) {
            ambiente.insert(mudanca.section(u'=', 0, 0), mudanca.section(u'=', 1));
        } else {
            ambiente.remove(mudanca);
        }
    }
    return ambiente;
}

// Starts `programa` with no core dump of its own: a control aborts on purpose.
void iniciar(QProcess& processo, const QString& programa, const QStringList& argumentos = {})
{
    processo.setChildProcessModifier([] {
        const rlimit sem_core{0, 0};
        setrlimit(RLIMIT_CORE, &sem_core);
    });
    processo.start(programa, argumentos);
}

// What is wrong with how the program ended, or nothing when it wrote one line that names `diz` and
// exited with status 1.
QString como_terminou_mal(QProcess& processo, const QString& diz)
{
    if (!processo.waitForFinished(espera_ms)) {
        processo.kill();
        processo.waitForFinished();
        return QStringLiteral("it did not end");
    }
    const QString erros = QString::fromLocal8Bit(processo.readAllStandardError());
    if (processo.exitStatus() != QProcess::NormalExit) {
        return QStringLiteral("a signal ended it, after: ") + erros;
    }
    if (processo.exitCode() != 1) {
        return QStringLiteral("status %1, after: %2").arg(processo.exitCode()).arg(erros);
    }
    if (erros.count(u'\n') != 1 || !erros.endsWith(u'\n') || !erros.startsWith(u"ombrelix: ") || !erros.contains(diz)) {
        return QStringLiteral("it wrote: ") + erros;
    }
    return {};
}

// An xdotool command, run to its end; gives what it printed.
QString xdotool(const QStringList& argumentos)
{
    QProcess cliente;
    cliente.start(QStringLiteral("xdotool"), argumentos);
    if (!cliente.waitForFinished(espera_ms) || cliente.exitCode() != 0) {
        qWarning() << "xdotool" << argumentos << "failed:" << cliente.readAllStandardError();
        return {};
    }
    return QString::fromUtf8(cliente.readAllStandardOutput()).trimmed();
}

// The program's window, once it is shown.
QString janela_mostrada()
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), QStringLiteral("^Quorvel AI - Kestrune$")})
        .section(u'\n', 0, 0);
}

// A child's standard error on a pipe of the test's own, whose reading end the test can close for good:
// QProcess's own closeReadChannel only stops reading.
class ErroPorTubo {
public:
    ErroPorTubo() = default;
    ErroPorTubo(const ErroPorTubo&) = delete;
    ErroPorTubo& operator=(const ErroPorTubo&) = delete;
    ~ErroPorTubo()
    {
        largar_escrita();
        fechar_leitura();
    }

    // Gives the pipe's writing end to the child as its standard error; the reading end stays here alone.
    bool preparar(QProcess& filho)
    {
        if (pipe2(tubo, O_CLOEXEC) != 0) {
            return false;
        }
        fcntl(tubo[0], F_SETFL, O_NONBLOCK);
        filho.setChildProcessModifier([escrita = tubo[1]] { dup2(escrita, STDERR_FILENO); });
        return true;
    }
    void largar_escrita() { fechar(tubo[1]); }
    void fechar_leitura() { fechar(tubo[0]); }
    QByteArray ler()
    {
        QByteArray lido;
        char pedaco[4096];
        for (ssize_t n = 0; tubo[0] >= 0 && (n = read(tubo[0], pedaco, sizeof pedaco)) > 0;) {
            lido.append(pedaco, n);
        }
        return lido;
    }

private:
    static void fechar(int& descritor)
    {
        if (descritor >= 0) {
            close(descritor);
            descritor = -1;
        }
    }
    int tubo[2] = {-1, -1};
};

// Presses "Enviar" from the keyboard: the focus goes to the window, and its focus chain from the
// transcript to the entry field and on to the button.
void clicar_em_enviar(const QString& janela)
{
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), janela});
    xdotool({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")});
}

// Closes the window as a window manager does, and gives how the program ended.
bool fechou_com_estado_zero(QProcess& programa, const QString& janela)
{
    QProcess fechar;
    fechar.start(QStringLiteral(FECHAR_JANELA), {janela});
    return fechar.waitForFinished(espera_ms) && programa.waitForFinished(espera_ms) &&
           programa.exitStatus() == QProcess::NormalExit && programa.exitCode() == 0;
}

// Whether SIGPIPE is ignored in the mask of ignored signals that the file holds, as a process's /proc
// status line gives it: "yes", "no", or what the file holds instead.
QString sigpipe_ignorado(const QString& registro)
{
    QFile arquivo(registro);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        return QStringLiteral("no record");
    }
    const QByteArray linha = arquivo.readAll().trimmed();
    bool certo = false;
    const qulonglong mascara = linha.mid(linha.indexOf(':') + 1).trimmed().toULongLong(&certo, 16);
    if (!linha.startsWith("SigIgn:") || !certo) {
        return QString::fromLocal8Bit(linha);
    }
    return (mascara & (1ULL << (SIGPIPE - 1))) != 0 ? QStringLiteral("yes") : QStringLiteral("no");
}

}  // namespace

class TesteMaquinaHostil : public QObject {
    Q_OBJECT

    pid_t servidor_x = 0;
    QTemporaryDir pasta;
    QString sem_fontes;

    QString preparar_say_sinais(QProcessEnvironment& ambiente, QString& registro) const;

private slots:
    void initTestCase();
    void cleanupTestCase();

    void sem_tela_termina_com_uma_linha_data();
    void sem_tela_termina_com_uma_linha();
    void sem_fonte_diz_em_uma_linha_data();
    void sem_fonte_diz_em_uma_linha();
    void erro_padrao_fechado_nao_encerra_o_programa();
    void erro_padrao_fechado_encerra_um_shell();
    void comando_de_fala_comeca_sem_ignorar_sigpipe();
    void say_sinais_ve_sigpipe_ignorado();
};

void TesteMaquinaHostil::initTestCase()
{
    QVERIFY(pasta.isValid());
    // The rows that show the window do so on an X server of the test's own, which DISPLAY now names.
    servidor_x = iniciar_servidor_x(1024, 768);
    QVERIFY2(servidor_x != 0, "Xvfb is needed: scripts/install-deps installs it");

    // A fontconfig that knows no folder of fonts, with a cache of its own.
    sem_fontes = pasta.filePath(QStringLiteral("no-fonts.conf"));
    QFile conf(sem_fontes);
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><cachedir>%1</cachedir></fontconfig>\n")
                   .arg(pasta.filePath(QStringLiteral("fontconfig-cache")))
                   .toUtf8());
}

void TesteMaquinaHostil::cleanupTestCase()
{
    encerrar_servidor_x(servidor_x);
}

void TesteMaquinaHostil::sem_tela_termina_com_uma_linha_data()
{
    QTest::addColumn<QStringList>("ambiente");
    QTest::addColumn<QString>("diz");

    // A display number that no server of this machine holds: that of the suite's Xvfb, far off.
    const QString sem_servidor = QStringLiteral(":%1").arg(qgetenv("DISPLAY").mid(1).toInt() + 4000);
    const QString wayland_velho = pasta.filePath(QStringLiteral("wayland-gone"));
    // Where Qt looks for a compositor when WAYLAND_DISPLAY is unset: empty, as on a machine without one.
    const QString execucao = QStringLiteral("XDG_RUNTIME_DIR=") + pasta.filePath(QStringLiteral("runtime"));
    QDir().mkpath(pasta.filePath(QStringLiteral("runtime")));
    const struct {
        const char* nome;
        QStringList ambiente;
        QString diz;
    } condicoes[] = {
        {"no DISPLAY nor WAYLAND_DISPLAY",
         {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM"), execucao},
         QStringLiteral("neither WAYLAND_DISPLAY nor DISPLAY is set")},
        {"a DISPLAY with no server",
         {QStringLiteral("DISPLAY=") + sem_servidor, QStringLiteral("WAYLAND_DISPLAY"),
          QStringLiteral("QT_QPA_PLATFORM"), execucao},
         QStringLiteral("no X server answers at DISPLAY=") + sem_servidor},
        {"a stale WAYLAND_DISPLAY alone",
         {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY=") + wayland_velho,
          QStringLiteral("XDG_SESSION_TYPE=wayland"), QStringLiteral("QT_QPA_PLATFORM")},
         QStringLiteral("no Wayland compositor answers at WAYLAND_DISPLAY=") + wayland_velho},
        {"an unknown QT_QPA_PLATFORM",
         {QStringLiteral("QT_QPA_PLATFORM=nowhere")},
         QStringLiteral("Qt has no platform \"nowhere\" (QT_QPA_PLATFORM=nowhere)")},
    };
    for (const auto& condicao : condicoes) {
        QTest::newRow(condicao.nome) << condicao.ambiente << condicao.diz;
    }
}

void TesteMaquinaHostil::sem_tela_termina_com_uma_linha()
{
    QFETCH(QStringList, ambiente);
    QFETCH(QString, diz);

    QProcess programa;
    programa.setProcessEnvironment(ambiente_com(ambiente));
    iniciar(programa, QStringLiteral(OMBRELIX_PROGRAMA));
    QCOMPARE(como_terminou_mal(programa, diz), QString());

    // The control: Qt's own lines and its abort fail the same check.
    QProcess nua;
    nua.setProcessEnvironment(ambiente_com(ambiente));
    iniciar(nua, QStringLiteral(JANELA_SIMPLES));
    QVERIFY(!como_terminou_mal(nua, diz).isEmpty());
}

void TesteMaquinaHostil::sem_fonte_diz_em_uma_linha_data()
{
    QTest::addColumn<QStringList>("ambiente");
    QTest::addColumn<int>("linhas");
    // The control: where there are fonts, no such line.
    QTest::newRow("fonts") << QStringList() << 0;
    QTest::newRow("no font at all") << QStringList{QStringLiteral("FONTCONFIG_FILE=") + sem_fontes} << 1;
}

void TesteMaquinaHostil::sem_fonte_diz_em_uma_linha()
{
    QFETCH(QStringList, ambiente);
    QFETCH(int, linhas);

    QProcess programa;
    programa.setProcessEnvironment(ambiente_com(ambiente << QStringLiteral("QT_QPA_PLATFORM")));
    iniciar(programa, QStringLiteral(OMBRELIX_PROGRAMA));
    const QString janela = janela_mostrada();
    QVERIFY(!janela.isEmpty());
    QVERIFY(fechou_com_estado_zero(programa, janela));
    const QString erros = QString::fromLocal8Bit(programa.readAllStandardError());
    const QString linha = QStringLiteral("ombrelix: no font found, so the window's text cannot be drawn: install one, "
                                         "such as the package fonts-dejavu-core\n");
    QCOMPARE(erros.count(linha), linhas);
}

// Standard error a pipe whose reader has gone, and no speech command: the click's report of the missing
// command is lost, and the window goes on.
void TesteMaquinaHostil::erro_padrao_fechado_nao_encerra_o_programa()
{
    QTemporaryDir sem_say;
    QVERIFY(sem_say.isValid());
    QProcess programa;
    programa.setProcessEnvironment(
        ambiente_com({QStringLiteral("PATH=") + sem_say.path(), QStringLiteral("QT_QPA_PLATFORM")}));
    ErroPorTubo erro;
    QVERIFY(erro.preparar(programa));
    programa.start(QStringLiteral(OMBRELIX_PROGRAMA), {});
    erro.largar_escrita();
    const QString janela = janela_mostrada();
    QVERIFY(!janela.isEmpty());

    // A first click while standard error is read: its report shows that the keys reach "Enviar".
    clicar_em_enviar(janela);
    QByteArray erros;
    const auto relatou = [&] {
        erros += erro.ler();
        return erros.contains("cannot start the speech command");
    };
    QTRY_VERIFY_WITH_TIMEOUT(relatou(), espera_ms);
    // Then the reader goes, and the next click's report meets a pipe that nobody reads.
    erro.fechar_leitura();
    xdotool({QStringLiteral("key"), QStringLiteral("space")});
    QVERIFY(fechou_com_estado_zero(programa, janela));
}

// The control of the row above: a shell that writes to its standard error once the reader has gone in
// the same way is ended by SIGPIPE.
void TesteMaquinaHostil::erro_padrao_fechado_encerra_um_shell()
{
    QProcess shell;
    ErroPorTubo erro;
    QVERIFY(erro.preparar(shell));
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("read linha; echo report >&2; exit 0")});
    QVERIFY(shell.waitForStarted());
    erro.largar_escrita();
    erro.fechar_leitura();
    shell.write("go\n");
    QVERIFY(shell.waitForFinished(espera_ms));
    QCOMPARE(shell.exitStatus(), QProcess::CrashExit);
}

// The stand-in for the speech command, which records the signals it started with ignored, in a folder
// of its own to put first on the search path; and the file it records them in, not there yet.
QString TesteMaquinaHostil::preparar_say_sinais(QProcessEnvironment& ambiente, QString& registro) const
{
    QString pasta_say = pasta.filePath(QStringLiteral("say-sinais"));
    QDir().mkpath(pasta_say);
    QFile::link(QStringLiteral(SAY_SINAIS), pasta_say + QStringLiteral("/say"));
    registro = pasta.filePath(QStringLiteral("sinais-%1").arg(QString::fromLatin1(QTest::currentTestFunction())));
    QFile::remove(registro);
    ambiente = ambiente_com({QStringLiteral("QT_QPA_PLATFORM")});
    ambiente.insert(QStringLiteral("OMBRELIX_SINAIS_FALA"), registro);
    return pasta_say;
}

void TesteMaquinaHostil::comando_de_fala_comeca_sem_ignorar_sigpipe()
{
    QProcessEnvironment ambiente;
    QString registro;
    const QString pasta_say = preparar_say_sinais(ambiente, registro);
    ambiente.insert(QStringLiteral("PATH"), pasta_say + u':' + ambiente.value(QStringLiteral("PATH")));
    QProcess programa;
    programa.setProcessEnvironment(ambiente);
    iniciar(programa, QStringLiteral(OMBRELIX_PROGRAMA));
    const QString janela = janela_mostrada();
    QVERIFY(!janela.isEmpty());
    clicar_em_enviar(janela);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(registro), espera_ms);
    QVERIFY(fechou_com_estado_zero(programa, janela));
    QCOMPARE(sigpipe_ignorado(registro), QStringLiteral("no"));
}

// The control of the row above: started by a shell that ignores SIGPIPE, the stand-in says so. The shell
// ignores it itself: on Debian 13 and testing, a SIGPIPE ignored in QProcess's child, before its exec, did not
// reach the command.
void TesteMaquinaHostil::say_sinais_ve_sigpipe_ignorado()
{
    QProcessEnvironment ambiente;
    QString registro;
    const QString pasta_say = preparar_say_sinais(ambiente, registro);
    QProcess say;
    say.setProcessEnvironment(ambiente);
    say.start(QStringLiteral("sh"),
              {QStringLiteral("-c"), QStringLiteral("trap '' PIPE; exec \"$0\""), pasta_say + QStringLiteral("/say")});
    QVERIFY(say.waitForFinished(espera_ms));
    QCOMPARE(sigpipe_ignorado(registro), QStringLiteral("yes"));
}

QTEST_GUILESS_MAIN(TesteMaquinaHostil)
#include "tst_maquina_hostil.moc"
