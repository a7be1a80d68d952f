// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program on a machine where it cannot run as it should: no display to show its window on, no
// font, a standard error whose reader has gone. Each row starts the program in an environment prepared
// for it; beside each, a control row shows that the check tells the fault apart: a bare Qt window, or a
// shell, under the same condition.
#include "fala_gravada.h"
#include "servidor_x_de_teste.h"
#include "textos.h"

#include <QColor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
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
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <optional>

// After Qt's headers, whose names its macros would meet.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

    void cabe_numa_tela_pequena_data();
    void cabe_numa_tela_pequena();
    void barramento_mudo_nao_segura_a_janela_data();
    void barramento_mudo_nao_segura_a_janela();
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

// A bus that does not answer holds up the window no longer than the program's own wait of two seconds and
// Qt's start; the rest is room for a loaded machine, such as CI's two lanes building and testing side by
// side on two cores, where 8 s were once missed. A guard, not a measure of speed: a bare Qt window under a
// bus that never answers never closes at all.
constexpr int limite_da_janela_ms = 15000;
// The bus that answers late does so well after that limit, so that the control, which waits for it, is seen
// to miss the limit.
constexpr int atraso_da_sessao_s = 25;

namespace {

// A socket that takes connections and never reads them: the kernel accepts each one into its queue, as a
// bus that hangs does.
class SocketMudo {
public:
    explicit SocketMudo(const QString& caminho)
    {
        descritor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un endereco{};
        endereco.sun_family = AF_UNIX;
        const QByteArray nome = QFile::encodeName(caminho);
        if (descritor < 0 || static_cast<size_t>(nome.size()) >= sizeof endereco.sun_path) {
            return;
        }
        std::copy(nome.begin(), nome.end(), endereco.sun_path);
        if (bind(descritor, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) != 0 ||
            listen(descritor, 64) != 0) {
            close(descritor);
            descritor = -1;
        }
    }
    SocketMudo(const SocketMudo&) = delete;
    SocketMudo& operator=(const SocketMudo&) = delete;
    ~SocketMudo()
    {
        if (descritor >= 0) {
            close(descritor);
        }
    }
    bool escutando() const { return descritor >= 0; }

private:
    int descritor = -1;
};

// A helper process that ends with the row, however the row ends.
class Ajudante : public QProcess {
public:
    Ajudante() = default;
    Ajudante(const Ajudante&) = delete;
    Ajudante& operator=(const Ajudante&) = delete;
    ~Ajudante() override
    {
        kill();
        waitForFinished();
    }
};

// A bus of the test's own at `caminho`, with dbus-daemon's session rules; its address, or nothing.
QString iniciar_barramento(QProcess& barramento, const QString& caminho)
{
    const QString endereco = QStringLiteral("unix:path=") + caminho;
    barramento.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                     QStringLiteral("--address=") + endereco});
    if (!barramento.waitForStarted(espera_ms)) {
        return {};
    }
    for (QElapsedTimer desde; desde.elapsed() < espera_ms && !QFile::exists(caminho);) {
        QTest::qWait(20);
    }
    return QFile::exists(caminho) ? endereco : QString();
}

// A stand-in started with `argumentos`, once it has said it is ready.
bool iniciar_ajudante(QProcess& ajudante, const QString& programa, const QStringList& argumentos,
                      const QProcessEnvironment& ambiente)
{
    ajudante.setProcessEnvironment(ambiente);
    ajudante.start(programa, argumentos);
    return ajudante.waitForStarted(espera_ms) && ajudante.waitForReadyRead(espera_ms) && ajudante.canReadLine();
}

// The window named `titulo`, if it is shown within `limite_ms`.
QString janela_mostrada_a_tempo(const QString& titulo, qint64 limite_ms)
{
    QProcess busca;
    busca.start(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), u'^' + titulo + u'$'});
    if (!busca.waitForFinished(static_cast<int>(qMax<qint64>(limite_ms, 1)))) {
        busca.kill();
        busca.waitForFinished();
        return {};
    }
    return QString::fromUtf8(busca.readAllStandardOutput()).trimmed().section(u'\n', 0, 0);
}

// Whether `processo` shows its window and ends with status 0 when it is closed, all within the limit.
bool mostrada_e_fechada_a_tempo(QProcess& processo, const QString& titulo)
{
    QElapsedTimer desde;
    desde.start();
    const QString janela = janela_mostrada_a_tempo(titulo, limite_da_janela_ms);
    if (janela.isEmpty()) {
        return false;
    }
    QProcess fechar;
    fechar.start(QStringLiteral(FECHAR_JANELA), {janela});
    const auto resta = [&] { return static_cast<int>(qMax<qint64>(limite_da_janela_ms - desde.elapsed(), 1)); };
    return fechar.waitForFinished(resta()) && processo.waitForFinished(resta()) &&
           processo.exitStatus() == QProcess::NormalExit && processo.exitCode() == 0;
}

// The names of the windows that the applications on the accessibility bus at `endereco` show to a screen
// reader, through AT-SPI's own calls.
QStringList janelas_lidas(const QString& endereco)
{
    const QString nome = QStringLiteral("leitor_de_teste");
    QDBusConnection barramento = QDBusConnection::connectToBus(endereco, nome);
    QStringList janelas;
    const QString acessivel = QStringLiteral("org.a11y.atspi.Accessible");
    const auto nome_de = [&](const QString& servico, const QString& caminho) {
        QDBusMessage pedido = QDBusMessage::createMethodCall(
            servico, caminho, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        pedido << acessivel << QStringLiteral("Name");
        const QDBusMessage resposta = barramento.call(pedido, QDBus::Block, espera_ms);
        return resposta.arguments().isEmpty()
                   ? QString()
                   : resposta.arguments().constFirst().value<QDBusVariant>().variant().toString();
    };
    const QStringList servicos = barramento.interface()->registeredServiceNames().value();
    for (const QString& servico : servicos) {
        if (!servico.startsWith(u':') || servico == barramento.baseService()) {
            continue;
        }
        const QDBusMessage resposta =
            barramento.call(QDBusMessage::createMethodCall(servico, QStringLiteral("/org/a11y/atspi/accessible/root"),
                                                           acessivel, QStringLiteral("GetChildren")),
                            QDBus::Block, espera_ms);
        if (resposta.type() != QDBusMessage::ReplyMessage || resposta.arguments().isEmpty()) {
            continue;
        }
        const QDBusArgument filhos = resposta.arguments().constFirst().value<QDBusArgument>();
        filhos.beginArray();
        while (!filhos.atEnd()) {
            QString dono;
            QDBusObjectPath caminho;
            filhos.beginStructure();
            filhos >> dono >> caminho;
            filhos.endStructure();
            janelas << nome_de(dono, caminho.path());
        }
        filhos.endArray();
    }
    QDBusConnection::disconnectFromBus(nome);
    return janelas;
}

// Whether the window's own background, in its bottom right corner below the rows, is drawn dark, or
// nothing while it is not drawn in a light or dark colour yet.
std::optional<bool> fundo_escuro(const QString& janela)
{
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> tela(XOpenDisplay(nullptr), XCloseDisplay);
    XWindowAttributes atributos{};
    if (tela == nullptr || XGetWindowAttributes(tela.get(), janela.toULong(), &atributos) == 0) {
        return std::nullopt;
    }
    XImage* imagem =
        XGetImage(tela.get(), janela.toULong(), atributos.width - 2, atributos.height - 2, 1, 1, AllPlanes, ZPixmap);
    if (imagem == nullptr) {
        return std::nullopt;
    }
    const unsigned long pixel = XGetPixel(imagem, 0, 0);
    XDestroyImage(imagem);
    const int luz = QColor::fromRgb(static_cast<QRgb>(pixel)).lightness();
    // Unpainted, an X window is black; Qt's dark palette paints it at 50 of 255, its light one near white.
    if (luz > 150) {
        return false;
    }
    if (luz > 20 && luz < 100) {
        return true;
    }
    return std::nullopt;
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

// A session bus, or the accessibility bus it names, that takes connections and never answers, or answers
// late: the window shows within seconds and works, one line says what it goes without, and a bus that
// answers late is used. The control, a bare Qt window under the same bus, misses the limit.
void TesteMaquinaHostil::barramento_mudo_nao_segura_a_janela_data()
{
    QTest::addColumn<QString>("condicao");
    QTest::addColumn<QString>("diz");
    QTest::newRow("a session bus that never answers")
        << QStringLiteral("sessao muda") << QStringLiteral("does not answer: the window starts without");
    QTest::newRow("an accessibility bus that never answers")
        << QStringLiteral("acessibilidade muda")
        << QStringLiteral("does not answer: screen readers cannot read the window until it does");
    QTest::newRow("a session bus that answers late")
        << QStringLiteral("sessao tardia") << QStringLiteral("does not answer: the window starts without");
}

void TesteMaquinaHostil::barramento_mudo_nao_segura_a_janela()
{
    QFETCH(QString, condicao);
    QFETCH(QString, diz);

    QTemporaryDir sockets;
    QVERIFY(sockets.isValid());
    const QString mudo = sockets.filePath(QStringLiteral("mudo"));
    SocketMudo socket_mudo(mudo);
    QVERIFY(socket_mudo.escutando());
    QString registro = sockets.filePath(QStringLiteral("fala"));
    instalar_gravador(sockets.path(), registro);
    // A runtime folder of the row's own, so that Qt has nothing to say of a missing one.
    QDir().mkpath(sockets.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(sockets.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment ambiente =
        ambiente_com({QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("AT_SPI_BUS_ADDRESS"),
                      QStringLiteral("XDG_RUNTIME_DIR=") + sockets.filePath(QStringLiteral("runtime"))});

    Ajudante sessao;
    Ajudante acessibilidade;
    Ajudante lancador;
    Ajudante tardia;
    Ajudante portal;
    QString endereco_acessibilidade;
    const QString atrasada = sockets.filePath(QStringLiteral("tardia"));
    const QStringList argumentos_da_tardia{atrasada, sockets.filePath(QStringLiteral("sessao")),
                                           QString::number(atraso_da_sessao_s)};
    if (condicao == u"sessao muda") {
        ambiente.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + mudo);
    } else {
        const QString endereco_sessao = iniciar_barramento(sessao, sockets.filePath(QStringLiteral("sessao")));
        QVERIFY2(!endereco_sessao.isEmpty(), "dbus-daemon is needed: scripts/install-deps installs it");
        ambiente.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), endereco_sessao);
        endereco_acessibilidade = QStringLiteral("unix:path=") + mudo;
        if (condicao == u"sessao tardia") {
            endereco_acessibilidade = iniciar_barramento(acessibilidade, sockets.filePath(QStringLiteral("a11y")));
            QVERIFY(!endereco_acessibilidade.isEmpty());
            // The stand-in accessibility bus has no AT-SPI registry, which Qt 6.8 and later report in a line.
            ambiente.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.accessibility.atspi=false"));
        }
        QVERIFY(iniciar_ajudante(lancador, QStringLiteral(LANCADOR_DE_TESTE), {endereco_acessibilidade}, ambiente));
        // The desktop prefers dark, which the window learns from the portal where Qt has colour schemes.
        QVERIFY(iniciar_ajudante(portal, QStringLiteral(PORTAL_DE_TESTE), {QStringLiteral("1")}, ambiente));
        if (condicao == u"sessao tardia") {
            QVERIFY(iniciar_ajudante(tardia, QStringLiteral(SESSAO_TARDIA), argumentos_da_tardia, ambiente));
            ambiente.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + atrasada);
        }
    }

    // The control first, while a late bus has not answered yet.
    Ajudante nua;
    nua.setProcessEnvironment(ambiente);
    iniciar(nua, QStringLiteral(JANELA_SIMPLES));
    const bool nua_a_tempo = mostrada_e_fechada_a_tempo(nua, QStringLiteral("janela_simples"));
    nua.kill();
    nua.waitForFinished();
    QVERIFY2(!nua_a_tempo, "a bare Qt window shows and closes in time: the row tests nothing");
    if (condicao == u"sessao tardia") {
        // The program meets the bus as late as the control did.
        tardia.kill();
        tardia.waitForFinished();
        QVERIFY(iniciar_ajudante(tardia, QStringLiteral(SESSAO_TARDIA), argumentos_da_tardia, ambiente));
    }

    Ajudante programa;
    programa.setProcessEnvironment(ambiente);
    QElapsedTimer desde;
    desde.start();
    iniciar(programa, QStringLiteral(OMBRELIX_PROGRAMA));
    const QString janela = janela_mostrada_a_tempo(QStringLiteral("Quorvel AI - Kestrune"), limite_da_janela_ms);
    QVERIFY2(!janela.isEmpty(), qPrintable(QStringLiteral("no window within %1 ms").arg(limite_da_janela_ms)));
    qInfo("window shown after %lld ms", desde.elapsed());

    // Where the session bus answers, the portal's dark scheme is applied at once; where it answers late,
    // only once it does. Qt 6.4 has no colour schemes, and the window keeps its light palette.
    constexpr bool portal_usado = QT_VERSION >= QT_VERSION_CHECK(6, 5, 0);
    QTRY_COMPARE_WITH_TIMEOUT(
        fundo_escuro(janela),
        std::optional<bool>(portal_usado && condicao != u"sessao tardia" && condicao != u"sessao muda"), espera_ms);
    if (condicao == u"sessao tardia") {
        // Not read before the bus answers, and read once it does.
        QVERIFY(!janelas_lidas(endereco_acessibilidade).contains(u"Quorvel AI - Kestrune"));
        QTRY_VERIFY_WITH_TIMEOUT(janelas_lidas(endereco_acessibilidade).contains(u"Quorvel AI - Kestrune"),
                                 atraso_da_sessao_s * 1000 + espera_ms);
        qInfo("read on the accessibility bus after %lld ms", desde.elapsed());
        QTRY_COMPARE_WITH_TIMEOUT(fundo_escuro(janela), std::optional<bool>(portal_usado), espera_ms);
    }

    // The transcript works: a line typed and sent gets its reply, spoken.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), janela});
    xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    xdotool({QStringLiteral("type"), QStringLiteral("hi")});
    xdotool({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("space")});
    const auto respondeu = [&] {
        const QList<ChamadaFala> chamadas = chamadas_gravadas(registro);
        return !chamadas.isEmpty() && chamadas.constLast().argumentos.value(2) == textos::resposta_oi;
    };
    QTRY_VERIFY_WITH_TIMEOUT(respondeu(), espera_ms);

    QVERIFY(fechou_com_estado_zero(programa, janela));
    const QString erros = QString::fromLocal8Bit(programa.readAllStandardError());
    QVERIFY2(erros.count(u'\n') == 1 && erros.endsWith(u'\n') && erros.startsWith(u"ombrelix: ") && erros.contains(diz),
             qPrintable(QStringLiteral("it wrote: ") + erros));
}

QTEST_GUILESS_MAIN(TesteMaquinaHostil)
#include "tst_maquina_hostil.moc"
