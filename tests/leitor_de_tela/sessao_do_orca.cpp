// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sessao_do_orca.h"

#include "fala_gravada.h"
#include "sessao_de_teste.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

// After Qt's headers: Xlib defines macros, such as Bool and Status, that Qt's own names would meet.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr int espera_ms = 30000;  // a guard against a hang, not a measure of speed
// Orca has taken in a key once its log has not grown for this long: it logs every event it handles.
constexpr int calma_ms = 1000;

Nomes nomes_ditos_por(int versao_orca)
{
    switch (versao_orca) {
    case 43:
        return Nomes{QStringLiteral("Conversation read only text."), QStringLiteral("Message to Ombrelix text."),
                     QStringLiteral("Enviar push button.")};
    case 48:
        return Nomes{QStringLiteral("Conversation read only text."), QStringLiteral("Message to Ombrelix text."),
                     QStringLiteral("Enviar button.")};
    case 51:
        return Nomes{QStringLiteral("Conversation read only text"), QStringLiteral("Message to Ombrelix text"),
                     QStringLiteral("Enviar button")};
    default:
        return {};
    }
}

// Whether a server listens on the socket at `caminho`: a file there is not enough, for a server binds
// its socket a moment before it takes connections.
bool aceita_conexoes(const QString& caminho)
{
    const QByteArray bytes = QFile::encodeName(caminho);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(bytes.size()) >= sizeof endereco.sun_path) {
        return false;
    }
    std::memcpy(endereco.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const int tomada = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (tomada < 0) {
        return false;
    }
    const bool aceitou = ::connect(tomada, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) == 0;
    close(tomada);
    return aceitou;
}

QString sem_brancos_no_fim(QString texto)
{
    while (!texto.isEmpty() && texto.back().isSpace()) {
        texto.chop(1);
    }
    return texto;
}

Atom atomo_do_endereco(Display* tela)
{
    return XInternAtom(tela, "AT_SPI_BUS", False);
}

}  // namespace

struct SessaoDoOrca::ConexaoX {
    std::unique_ptr<Display, int (*)(Display*)> tela{nullptr, XCloseDisplay};
};

SessaoDoOrca::SessaoDoOrca() : conexao_x(std::make_unique<ConexaoX>()) {}

SessaoDoOrca::~SessaoDoOrca() = default;

// Starts a server with its output in a file of its own, beside the others.
bool SessaoDoOrca::iniciar(QProcess& servidor, const QString& comando, const QStringList& argumentos) const
{
    servidor.setProcessEnvironment(ambiente);
    servidor.setProcessChannelMode(QProcess::MergedChannels);
    servidor.setStandardOutputFile(pasta.filePath(QFileInfo(comando).fileName() + QStringLiteral(".out")),
                                   QIODevice::Append);
    servidor.start(comando, argumentos);
    return servidor.waitForStarted(espera_ms);
}

void SessaoDoOrca::encerrar(QProcess& processo)
{
    encerrar_processo(processo, espera_ms);
}

// Runs an X client to its end and gives what it printed.
QString SessaoDoOrca::x(const QString& programa_x, const QStringList& argumentos) const
{
    return executar_cliente(ambiente, programa_x, argumentos, espera_ms);
}

QString SessaoDoOrca::xdotool(const QStringList& argumentos) const
{
    return x(QStringLiteral("xdotool"), argumentos);
}

qint64 SessaoDoOrca::posicao_registro() const
{
    return QFileInfo(registro_orca).size();
}

// Waits until Orca has done with what it was given.
void SessaoDoOrca::esperar_calma() const
{
    QElapsedTimer guarda;
    guarda.start();
    QElapsedTimer calma;
    calma.start();
    qint64 tamanho = posicao_registro();
    while (calma.elapsed() < calma_ms && guarda.elapsed() < espera_ms) {
        QTest::qWait(100);
        const qint64 agora = posicao_registro();
        if (agora != tamanho) {
            tamanho = agora;
            calma.restart();
        }
    }
    if (calma.elapsed() < calma_ms) {
        // What follows is then read from a log that is still growing: say so, for the failure it may bring.
        qWarning("Orca's log was still growing %d s after the key: see %s", espera_ms / 1000,
                 qPrintable(registro_orca));
    }
}

// The key that a person presses for the key name, "Home" or "ctrl" say, by its number on the keyboard.
// Given the name, xdotool presses a modifier that the keymap maps to the level of the key that bears it,
// even where the key needs none: xkeyboard-config 2.48 (Debian testing) maps Ctrl and Alt each to the
// first level of the keypad's keys, where 2.42 (Debian 13) maps nothing, and there xdotool 3.20160805
// presses Ctrl+KP_Add or Alt+KP_Add for KP_Add, which Orca takes for no command. Given the number, it
// presses that key alone.
QString SessaoDoOrca::tecla_numero(const QString& nome) const
{
    const QHash<QString, QString> apelidos = {{QStringLiteral("ctrl"), QStringLiteral("Control_L")},
                                              {QStringLiteral("shift"), QStringLiteral("Shift_L")}};
    const KeySym simbolo = XStringToKeysym(qPrintable(apelidos.value(nome, nome)));
    const KeyCode numero = simbolo == NoSymbol ? 0 : XKeysymToKeycode(conexao_x->tela.get(), simbolo);
    return numero == 0 ? QString() : QString::number(numero);
}

// Presses a key, "ctrl+Home" say, and waits until Orca has presented it. Orca reads the modifiers
// from the last key event it has seen when the caret moves, so they are held until then, as a
// person's fingers are: let go at once, they would turn Ctrl+Home into Home.
void SessaoDoOrca::pressionar(const QString& tecla) const
{
    QStringList modificadores;
    for (const QString& nome : tecla.split(u'+')) {
        modificadores.append(tecla_numero(nome));
        QVERIFY2(!modificadores.last().isEmpty(), qPrintable(QStringLiteral("no key for ") + nome));
    }
    const QString principal = modificadores.takeLast();
    QStringList palavras;
    for (const QString& modificador : modificadores) {
        palavras << QStringLiteral("keydown") << modificador;
    }
    xdotool(palavras << QStringLiteral("key") << principal);
    esperar_calma();
    if (!modificadores.isEmpty()) {
        QStringList soltar;  // the last one held is the first let go
        for (const QString& modificador : modificadores) {
            soltar.prepend(modificador);
            soltar.prepend(QStringLiteral("keyup"));
        }
        xdotool(soltar);
        esperar_calma();
    }
}

// Starts a session bus for the window alone, and on it a stand-in for the accessibility bus launcher
// that answers as the test's own does, but takes its name only when told to.
bool SessaoDoOrca::iniciar_barramento_tardio(QProcessEnvironment& ambiente_programa)
{
    sessao_tardia.setProcessEnvironment(ambiente);
    sessao_tardia.start(QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!sessao_tardia.waitForStarted(espera_ms) || !sessao_tardia.waitForReadyRead(espera_ms)) {
        return false;
    }
    const QString endereco = QString::fromUtf8(sessao_tardia.readLine()).trimmed();
    QProcessEnvironment ambiente_lancador = ambiente;
    ambiente_lancador.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), endereco);
    lancador_tardio.setProcessEnvironment(ambiente_lancador);
    lancador_tardio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lancador_tardio.start(QStringLiteral(BARRAMENTO_TARDIO),
                          {ambiente.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"))});
    if (!lancador_tardio.waitForStarted(espera_ms) || !lancador_tardio.waitForReadyRead(espera_ms) ||
        lancador_tardio.readLine().trimmed() != "serving") {
        return false;
    }
    ambiente_programa.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), endereco);
    // The launcher also leaves the bus's address on the X server's root window, where Qt looks as
    // the program starts; one that comes up late has not left it yet.
    endereco_na_raiz = tirar_endereco_da_raiz();
    return !endereco_na_raiz.isEmpty();
}

// Takes the accessibility bus's address off the root window, and gives it.
QByteArray SessaoDoOrca::tirar_endereco_da_raiz() const
{
    Atom tipo = None;
    int formato = 0;
    unsigned long tamanho = 0;
    unsigned long resto = 0;
    unsigned char* dados = nullptr;
    Display* const tela = conexao_x->tela.get();
    XGetWindowProperty(tela, DefaultRootWindow(tela), atomo_do_endereco(tela), 0, 1024, True, XA_STRING, &tipo,
                       &formato, &tamanho, &resto, &dados);
    QByteArray valor(reinterpret_cast<const char*>(dados), dados == nullptr ? 0 : static_cast<qsizetype>(tamanho));
    if (dados != nullptr) {
        XFree(dados);
    }
    XSync(tela, False);
    return valor;
}

void SessaoDoOrca::repor_endereco_na_raiz()
{
    if (endereco_na_raiz.isEmpty()) {
        return;
    }
    Display* const tela = conexao_x->tela.get();
    XChangeProperty(tela, DefaultRootWindow(tela), atomo_do_endereco(tela), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(endereco_na_raiz.constData()),
                    static_cast<int>(endereco_na_raiz.size()));
    XSync(tela, False);
    endereco_na_raiz.clear();
}

// Ends the late bus and its launcher, and puts the bus's address back where the launcher left it.
void SessaoDoOrca::encerrar_barramento_tardio()
{
    encerrar(lancador_tardio);
    encerrar(sessao_tardia);
    repor_endereco_na_raiz();
}

QString SessaoDoOrca::registro_desde(qint64 posicao) const
{
    QFile arquivo(registro_orca);
    if (!arquivo.open(QIODevice::ReadOnly) || !arquivo.seek(posicao)) {
        return {};
    }
    // A text of several lines goes on in the log on lines indented by 18 blanks.
    return QString::fromUtf8(arquivo.readAll()).replace(QStringLiteral("\n                  "), QStringLiteral("\n"));
}

// What Orca has spoken since `posicao` in the log, one utterance an item. Orca echoes a key it is
// given by its name ("tab", "left shift") or its character, and logs that it presents the key: two
// lines above the echo in Orca 43 and 48, and in Orca 51 as the last thing it logs that it echoes
// before it speaks; `Ecos::sem` leaves the echoes out, and keeps only what Orca read. A line
// that Orca reads ends in the blank at which it wraps or in its line break, which are not heard,
// and are left out here.
QStringList SessaoDoOrca::falas_desde(qint64 posicao, Ecos ecos) const
{
    static const QRegularExpression fala(
        QStringLiteral("(Presenting keyboard event\n[^\n]*\n|TYPING ECHO PRESENTER: Echoing [^\n]* keyboard "
                       "event: True\\.\n(?:(?![^\n]*SPEECH OUTPUT)[^\n]*\n)*)?"
                       "[^\n]*SPEECH OUTPUT: '(.*?)'\\s?\\[?\\{"),
        QRegularExpression::DotMatchesEverythingOption);
    QStringList falas;
    for (const QRegularExpressionMatch& achado : fala.globalMatch(registro_desde(posicao))) {
        if (ecos == Ecos::com || !achado.hasCaptured(1)) {
            falas.append(sem_brancos_no_fim(achado.captured(2)));
        }
    }
    return falas;
}

// What Say All has read since `posicao`: Orca hands it to the speech server piece by piece, and logs
// each piece on a line of its own rather than as SPEECH OUTPUT, after the object it reads from:
// "[text | Conversation]" in Orca 43, "<Atspi.Accessible object at ...>" in Orca 48 and
// "[text: 'Conversation' (0x...)]" in Orca 51, which logs it once the speech server has spoken it.
QString SessaoDoOrca::leitura_continua_desde(qint64 posicao) const
{
    static const QRegularExpression trecho(
        QStringLiteral("SAY ALL: (?:\\[[^\\]\\n]*\\]|<Atspi\\.Accessible [^>\\n]*>) '(.*?)' "
                       "\\(\\d+-\\d+, current: \\d+\\)"),
        QRegularExpression::DotMatchesEverythingOption);
    QStringList trechos;
    for (const QRegularExpressionMatch& achado : trecho.globalMatch(registro_desde(posicao))) {
        trechos.append(achado.captured(1));
    }
    return trechos.join(u' ').simplified();
}

// Presses each key in turn, letting Orca present each one; gives what Orca read after the last,
// without the echo of the key.
QStringList SessaoDoOrca::teclar(const QStringList& teclas) const
{
    qint64 antes = posicao_registro();
    for (const QString& tecla : teclas) {
        antes = posicao_registro();
        pressionar(tecla);
    }
    return falas_desde(antes, Ecos::sem);
}

int SessaoDoOrca::chamadas_terminadas() const
{
    int terminadas = 0;
    for (const ChamadaFala& chamada : chamadas_gravadas(registro_fala)) {
        terminadas += chamada.terminou ? 1 : 0;
    }
    return terminadas;
}

// Sends a line as a person using only the keyboard does: Tab to the entry field, type, Tab to
// the button, Space; or clicks the button with the pointer instead of Tab and Space. Focus is then
// on the button.
void SessaoDoOrca::enviar(const QString& texto, bool com_ponteiro) const
{
    const int antes = chamadas_terminadas();
    QVERIFY(teclar({QStringLiteral("Tab")}).contains(nomes_orca.entrada));
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), texto});
    esperar_calma();
    if (com_ponteiro) {
        const QString geometria = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), janela});
        const QRegularExpressionMatch largura = QRegularExpression(QStringLiteral("WIDTH=(\\d+)")).match(geometria);
        const QRegularExpressionMatch altura = QRegularExpression(QStringLiteral("HEIGHT=(\\d+)")).match(geometria);
        QVERIFY(largura.hasMatch() && altura.hasMatch());
        // The button is at the right end of the input row, at the window's bottom.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), janela,
                 QString::number(largura.captured(1).toInt() - 20), QString::number(altura.captured(1).toInt() - 22),
                 QStringLiteral("click"), QStringLiteral("1")});
    } else {
        teclar({QStringLiteral("Tab"), QStringLiteral("space")});
    }
    QTRY_COMPARE_WITH_TIMEOUT(chamadas_terminadas(), antes + 1, espera_ms);
    esperar_calma();
}

// Shift+Tab from the button, through the entry field, to the message area.
void SessaoDoOrca::voltar_a_conversa() const
{
    const QStringList falas = teclar({QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab")});
    QVERIFY2(falas.contains(nomes_orca.conversa), qPrintable(falas.join(QStringLiteral(" | "))));
}

void SessaoDoOrca::iniciar()
{
    // One folder for every run, emptied first: a run never sees what the one before left, and its
    // logs stay for a look once it is over.
    pasta = QDir(QStringLiteral(PASTA_REGISTROS));
    QVERIFY(pasta.removeRecursively() || !pasta.exists());
    for (const char* sub : {"home", "config/speech-dispatcher", "data/orca", "cache"}) {
        QVERIFY(pasta.mkpath(QString::fromUtf8(sub)));
    }
    QVERIFY(pasta_sockets.isValid());
    registro_fala = pasta.filePath(QStringLiteral("fala.log"));

    const auto escrever = [&](const QString& nome, const QByteArray& texto) {
        QFile arquivo(pasta.filePath(nome));
        QVERIFY(arquivo.open(QIODevice::WriteOnly) && arquivo.write(texto) == texto.size());
    };
    // With no sound device, the speech server waits for ever on the sound system's default device
    // unless that is ALSA's null device.
    escrever(QStringLiteral("home/.asoundrc"), "pcm.!default { type null }\nctl.!default { type null }\n");
    // The server is the test's own: a client never spawns another, which would outlive the run.
    escrever(QStringLiteral("config/speech-dispatcher/speechd.conf"), "AudioOutputMethod \"alsa\"\nDisableAutoSpawn\n");
    // Orca writes its debug log in blocks; line by line, each utterance is in the log when spoken.
    escrever(QStringLiteral("data/orca/orca-customizations.py"),
             "from orca import debug\n"
             "if debug.debugFile:\n"
             "    debug.debugFile.reconfigure(line_buffering=True)\n");

    ambiente = QProcessEnvironment::systemEnvironment();
    for (const char* nome :
         {"QT_QPA_PLATFORM", "QT_ACCESSIBILITY", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "NO_AT_BRIDGE",
          "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS", "GTK_MODULES", "LANGUAGE", "WAYLAND_DISPLAY"}) {
        ambiente.remove(QString::fromUtf8(nome));
    }
    ambiente.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));  // Orca speaks English
    ambiente.insert(QStringLiteral("HOME"), pasta.filePath(QStringLiteral("home")));
    ambiente.insert(QStringLiteral("XDG_CONFIG_HOME"), pasta.filePath(QStringLiteral("config")));
    ambiente.insert(QStringLiteral("XDG_DATA_HOME"), pasta.filePath(QStringLiteral("data")));
    ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), pasta.filePath(QStringLiteral("cache")));
    ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), pasta_sockets.path());

    // Xvfb picks a free display and writes its number on the descriptor given.
    servidor_x.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY2(servidor_x.waitForStarted(), "Xvfb is needed: scripts/install-deps installs it");
    QTRY_VERIFY_WITH_TIMEOUT(servidor_x.canReadLine(), espera_ms);
    ambiente.insert(QStringLiteral("DISPLAY"), u':' + QString::fromUtf8(servidor_x.readLine()).trimmed());
    conexao_x->tela.reset(XOpenDisplay(qPrintable(ambiente.value(QStringLiteral("DISPLAY")))));
    QVERIFY2(conexao_x->tela != nullptr, "could not connect to Xvfb");

    // A session bus of the test's own, through which Orca and Qt find the accessibility bus.
    barramento.setProcessEnvironment(ambiente);
    barramento.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QVERIFY2(barramento.waitForStarted(), "dbus-daemon is needed: scripts/install-deps screen-reader installs it");
    QTRY_VERIFY_WITH_TIMEOUT(barramento.canReadLine(), espera_ms);
    ambiente.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(barramento.readLine()).trimmed());

    QVERIFY2(
        iniciar(barramento_acessibilidade, QStringLiteral(LANCADOR_ATSPI), {QStringLiteral("--launch-immediately")}),
        "at-spi2-core is needed: scripts/install-deps screen-reader installs it");
    QVERIFY(iniciar(gerenciador_janelas, QStringLiteral("openbox"), {}));

    // The speech server listens on a socket named here, which its clients are told of. Orca is
    // started only once the server takes connections: a client that finds no server tries to spawn
    // one, and that one refuses, for the test's own is already starting, so Orca would begin mute.
    const QString socket_fala = pasta_sockets.filePath(QStringLiteral("speechd.sock"));
    ambiente.insert(QStringLiteral("SPEECHD_ADDRESS"), QStringLiteral("unix_socket:") + socket_fala);
    QVERIFY(iniciar(servidor_fala, QStringLiteral("speech-dispatcher"),
                    {QStringLiteral("--run-single"), QStringLiteral("--communication-method"),
                     QStringLiteral("unix_socket"), QStringLiteral("--socket-path"), socket_fala,
                     QStringLiteral("--timeout"), QStringLiteral("0")}));
    QTRY_VERIFY2_WITH_TIMEOUT(aceita_conexoes(socket_fala) || servidor_fala.state() == QProcess::NotRunning,
                              "the speech server did not take connections", espera_ms);
    QVERIFY2(servidor_fala.state() == QProcess::Running, "the speech server ended at once");

    QProcess versao;
    versao.setProcessEnvironment(ambiente);
    versao.start(QStringLiteral("orca"), {QStringLiteral("--version")});
    QVERIFY2(versao.waitForFinished(espera_ms) && versao.exitCode() == 0,
             "Orca is needed: scripts/install-deps screen-reader installs it");
    // "43.1" from Orca 43, "Orca version 48.1, AT-SPI2 version: 2.56.2" from Orca 48.
    const QRegularExpressionMatch numero =
        QRegularExpression(QStringLiteral("(\\d+)\\.\\d+")).match(QString::fromUtf8(versao.readAllStandardOutput()));
    QVERIFY(numero.hasMatch());
    const int versao_orca = numero.captured(1).toInt();
    nomes_orca = nomes_ditos_por(versao_orca);
    QVERIFY2(!nomes_orca.conversa.isEmpty(),
             qPrintable(QStringLiteral("what Orca %1 says for the window's parts is not known here").arg(versao_orca)));
}

QStringList SessaoDoOrca::encerrar()
{
    encerrar(programa);
    encerrar(orca);
    encerrar_barramento_tardio();
    encerrar(servidor_fala);
    encerrar(gerenciador_janelas);
    encerrar(barramento_acessibilidade);
    encerrar(barramento);
    conexao_x->tela.reset();
    encerrar(servidor_x);

    // The buses start servers of their own (Orca's registry, the settings store), which end once
    // their bus is gone; any still running after that is ended here, by its id, and reported.
    return encerrar_restantes(pasta_sockets.path(), espera_ms);
}

// Each row starts Orca and then opens the window afresh, as Orca presents it to a person who has just
// started both. Orca 48 keeps the objects of a window that has closed as gone, by where they were in its
// memory, for up to a minute; the objects of the next window can come to lie at the same places, and
// Orca then takes them as gone too and never speaks their focus. A fresh Orca knows of no gone objects.
void SessaoDoOrca::abrir(bool barramento_atrasado)
{
    // A row whose start failed left its window and its Orca behind, for cleanup() runs only after a
    // good start.
    encerrar(programa);
    encerrar(orca);
    encerrar_barramento_tardio();
    registro_orca = pasta.filePath(QStringLiteral("orca-%1.log").arg(++rodadas, 2, 10, QLatin1Char('0')));
    QVERIFY(iniciar(orca, QStringLiteral("orca"), {QStringLiteral("--debug-file=") + registro_orca}));
    // Up once it has handed its greeting to the speech server, which it logs right after saying it.
    // Orca runs once for each user: with another already running, this one ends at once.
    static const QRegularExpression falou(QStringLiteral(
        "SPEECH OUTPUT: 'Screen reader on\\.'[^\\n]*\\n(?:[^\\n]*\\n)?[^\\n]*SPEECH DISPATCHER: Speaking"));
    QTRY_VERIFY2_WITH_TIMEOUT(
        falou.match(registro_desde(0)).hasMatch() || orca.state() == QProcess::NotRunning,
        qPrintable(QStringLiteral("Orca did not speak through the speech server: see ") + registro_orca), espera_ms);
    QVERIFY2(orca.state() == QProcess::Running, "Orca ended at once: is another Orca running for this user?");
    esperar_calma();

    QFile::remove(registro_fala);
    const QString pasta_gravador = pasta.filePath(QStringLiteral("bin"));
    QVERIFY(pasta.mkpath(QStringLiteral("bin")));
    QFile::remove(pasta_gravador + QStringLiteral("/say"));
    QVERIFY(QFile::link(QStringLiteral(GRAVADOR_FALA), pasta_gravador + QStringLiteral("/say")));
    QProcessEnvironment ambiente_programa = ambiente;
    ambiente_programa.insert(QStringLiteral("PATH"), pasta_gravador + u':' + ambiente.value(QStringLiteral("PATH")));
    ambiente_programa.insert(QStringLiteral("OMBRELIX_REGISTRO_FALA"), registro_fala);

    if (barramento_atrasado) {
        QVERIFY(iniciar_barramento_tardio(ambiente_programa));
    }

    inicio_programa = posicao_registro();
    programa.setProcessEnvironment(ambiente_programa);
    programa.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    programa.start(QStringLiteral(OMBRELIX_PROGRAMA), {});
    QVERIFY(programa.waitForStarted(espera_ms));
    janela = xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--name"), u'^' + titulo + u'$'})
                 .section(u'\n', 0, 0);
    QVERIFY(!janela.isEmpty());
    if (barramento_atrasado) {
        QTRY_COMPARE_WITH_TIMEOUT(xdotool({QStringLiteral("getactivewindow")}), janela, espera_ms);
        lancador_tardio.write("\n");
        QTRY_VERIFY2_WITH_TIMEOUT(lancador_tardio.canReadLine() || lancador_tardio.state() == QProcess::NotRunning,
                                  "the late launcher did not take its name", espera_ms);
        QCOMPARE(lancador_tardio.readLine().trimmed(), QByteArrayLiteral("org.a11y.Bus"));
        repor_endereco_na_raiz();
    }
    // Orca names the window as it opens, or only the part with the focus when that event comes first.
    const auto apresentou = [&] {
        for (const QString& fala : falas_desde(inicio_programa, Ecos::sem)) {
            if (fala.startsWith(titulo) || fala == nomes_orca.conversa) {
                return true;
            }
        }
        return false;
    };
    if (!QTest::qWaitFor(apresentou, espera_ms)) {
        // What Orca heard from the window, and what it said, tell a window that Orca never heard of from
        // one that it heard but did not speak of; the log may be gone with the build.
        static const QRegularExpression ouvido(QStringLiteral("EVENT MANAGER: [a-z:-]+ for [^\n]*"));
        QStringList eventos;
        for (const QRegularExpressionMatch& achado : ouvido.globalMatch(registro_desde(inicio_programa))) {
            eventos.append(achado.captured());
        }
        QFAIL(qPrintable(
            QStringLiteral("Orca did not present the window. It heard: %1. It said: %2")
                .arg(eventos.join(QStringLiteral(" | ")), falas_desde(inicio_programa).join(QStringLiteral(" | ")))));
    }
    esperar_calma();
}

void SessaoDoOrca::fechar()
{
    if (!janela.isEmpty()) {
        x(QStringLiteral(FECHAR_JANELA), {janela});
    }
    if (!programa.waitForFinished(espera_ms)) {
        encerrar(programa);
    }
    janela.clear();
    esperar_calma();
    encerrar(orca);
    encerrar_barramento_tardio();
}
