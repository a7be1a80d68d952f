// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program on a machine where it cannot run as it should: no display to show its window on, no
// font, a standard error whose reader has gone, a screen smaller than the window (a bus that never answers
// is tst_barramento_mudo's). Each row starts the program in an environment prepared
// for it; beside each, a control row shows that the check tells the fault apart: a bare Qt window, or a
// shell, under the same condition.
#include "fala_gravada.h"
#include "programa_de_teste.h"
#include "servidor_x_de_teste.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <memory>

// After Qt's headers, whose names its macros would meet.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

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

    void cabe_numa_tela_pequena_data();
    void cabe_numa_tela_pequena();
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

namespace {

using ConexaoX = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

// Whether a window manager has taken the screen, as it says on the root window.
bool gerenciador_presente(Display* conexao)
{
    Atom tipo = 0;
    int formato = 0;
    unsigned long quantos = 0;
    unsigned long resto = 0;
    unsigned char* dados = nullptr;
    XGetWindowProperty(conexao, DefaultRootWindow(conexao), XInternAtom(conexao, "_NET_SUPPORTING_WM_CHECK", False), 0,
                       1, False, XA_WINDOW, &tipo, &formato, &quantos, &resto, &dados);
    XFree(dados);
    return quantos == 1;
}

// The window `id` on the screen, in the server's pixels, with the frame that the window manager put
// around it; nothing while it has put none.
QRect janela_emoldurada(Display* conexao, Window id)
{
    Atom tipo = 0;
    int formato = 0;
    unsigned long quantos = 0;
    unsigned long resto = 0;
    unsigned char* dados = nullptr;
    XGetWindowProperty(conexao, id, XInternAtom(conexao, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &tipo,
                       &formato, &quantos, &resto, &dados);
    QMargins moldura;
    if (quantos == 4) {
        const auto* bordas = reinterpret_cast<const long*>(dados);
        moldura = QMargins(int(bordas[0]), int(bordas[2]), int(bordas[1]), int(bordas[3]));
    }
    XFree(dados);
    XWindowAttributes atributos{};
    int x = 0;
    int y = 0;
    Window filho = 0;
    if (quantos != 4 || XGetWindowAttributes(conexao, id, &atributos) == 0 ||
        !XTranslateCoordinates(conexao, id, DefaultRootWindow(conexao), 0, 0, &x, &y, &filho)) {
        return {};
    }
    return QRect(x, y, atributos.width, atributos.height).marginsAdded(moldura);
}

// The first place, going up the window's right edge from its bottom, where a click reaches "Enviar", as
// the report of the speech command it cannot start says; nothing if no place on the screen does.
QPoint onde_clicar_envia(const QRect& janela, const QRect& tela, QProcess& programa)
{
    const int x = qMin(janela.right(), tela.right()) - 12;
    for (int y = qMin(janela.bottom(), tela.bottom()) - 2; y > janela.top(); y -= 4) {
        xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y), QStringLiteral("click"),
                 QStringLiteral("1")});
        QTest::qWait(50);
        if (programa.readAllStandardError().contains("cannot start the speech command")) {
            return {x, y};
        }
    }
    return {};
}

}  // namespace

// The program on a 640x400 screen at 192 dpi, under a window manager: at either of the ways Qt takes twice
// the scale from, it keeps within the screen, and a click at the button's place on it is a click on the
// button. The control, a bare window whose message area is held at the program's 50 columns and 20 lines
// at the default font (310x291 of Qt's pixels; the program's window was 648x666 pixels here), fails it.
void TesteMaquinaHostil::cabe_numa_tela_pequena_data()
{
    QTest::addColumn<QString>("programa");
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QStringList>("ambiente");
    QTest::addColumn<QByteArray>("recursos");
    QTest::addColumn<bool>("cabe");

    const QString estilo = pasta.filePath(QStringLiteral("do-tamanho-de-antes.qss"));
    QFile folha(estilo);
    QVERIFY(folha.open(QIODevice::WriteOnly));
    folha.write("QPlainTextEdit { min-width: 310px; min-height: 291px; }\n");
    folha.close();

    QTest::newRow("QT_SCALE_FACTOR=2") << QStringLiteral(OMBRELIX_PROGRAMA) << QStringList()
                                       << QStringList{QStringLiteral("QT_SCALE_FACTOR=2")} << QByteArray() << true;
    QTest::newRow("Xft.dpi 192") << QStringLiteral(OMBRELIX_PROGRAMA) << QStringList() << QStringList()
                                 << QByteArray("Xft.dpi:\t192\n") << true;
    QTest::newRow("the control: a bare window held at the size of before")
        << QStringLiteral(JANELA_SIMPLES)
        << QStringList{QStringLiteral("-stylesheet"), estilo, QStringLiteral("-qwindowtitle"),
                       QStringLiteral("Quorvel AI - Kestrune")}
        << QStringList{QStringLiteral("QT_SCALE_FACTOR=2")} << QByteArray() << false;
}

void TesteMaquinaHostil::cabe_numa_tela_pequena()
{
    QFETCH(QString, programa);
    QFETCH(QStringList, argumentos);
    QFETCH(QStringList, ambiente);
    QFETCH(QByteArray, recursos);
    QFETCH(bool, cabe);

    // An X server of the row's own, which DISPLAY names until the row ends.
    const QByteArray tela_da_suite = qgetenv("DISPLAY");
    const pid_t servidor = iniciar_servidor_x(640, 400);
    const auto fim = qScopeGuard([&] {
        encerrar_servidor_x(servidor);
        qputenv("DISPLAY", tela_da_suite);
    });
    QVERIFY(servidor != 0);
    // The test's own connection, which also keeps the server from resetting, and its resources with it.
    const ConexaoX conexao(XOpenDisplay(nullptr), XCloseDisplay);
    QVERIFY(conexao != nullptr);
    if (!recursos.isEmpty()) {
        XChangeProperty(conexao.get(), DefaultRootWindow(conexao.get()), XA_RESOURCE_MANAGER, XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(recursos.constData()),
                        int(recursos.size()));
        XSync(conexao.get(), False);
    }
    QProcess gerenciador;
    gerenciador.start(QStringLiteral("openbox"), {});
    QVERIFY2(gerenciador.waitForStarted(), "openbox is needed: scripts/install-deps installs it");
    const auto sem_gerenciador = qScopeGuard([&] {
        gerenciador.terminate();
        gerenciador.waitForFinished();
    });
    QTRY_VERIFY_WITH_TIMEOUT(gerenciador_presente(conexao.get()), espera_ms);

    QTemporaryDir sem_say;
    QVERIFY(sem_say.isValid());
    QProcess janela_do_teste;
    janela_do_teste.setProcessEnvironment(
        ambiente_com(ambiente << QStringLiteral("PATH=") + sem_say.path() << QStringLiteral("QT_QPA_PLATFORM")));
    iniciar(janela_do_teste, programa, argumentos);
    const auto sem_programa = qScopeGuard([&] {
        janela_do_teste.kill();
        janela_do_teste.waitForFinished();
    });
    const QString janela = janela_mostrada();
    QVERIFY(!janela.isEmpty());
    const auto id = static_cast<Window>(janela.toULong());
    const QRect tela(0, 0, 640, 400);
    QTRY_VERIFY_WITH_TIMEOUT(!janela_emoldurada(conexao.get(), id).isEmpty(), espera_ms);

    // The window sizes itself again once the frame is known; the control is given as long.
    const auto dentro = [&] { return tela.contains(janela_emoldurada(conexao.get(), id)); };
    const bool ficou_dentro = QTest::qWaitFor(dentro, 3000);
    const QRect onde = janela_emoldurada(conexao.get(), id);
    QVERIFY2(ficou_dentro == cabe, qPrintable(QStringLiteral("%1,%2 %3x%4 framed, on 640x400")
                                                  .arg(onde.x())
                                                  .arg(onde.y())
                                                  .arg(onde.width())
                                                  .arg(onde.height())));
    if (cabe) {
        const QPoint clique = onde_clicar_envia(onde, tela, janela_do_teste);
        QVERIFY2(!clique.isNull(), "no click on the screen reached the button");
    }
}

QTEST_GUILESS_MAIN(TesteMaquinaHostil)
#include "tst_maquina_hostil.moc"
