// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program read by a real screen reader: Orca on an X server, session bus, accessibility bus,
// window manager and speech server of the test's own, worked with keys alone. What Orca speaks is
// read from its debug log.
#include "fala_gravada.h"
#include "sessao_de_teste.h"
#include "textos.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <memory>

// After Qt's headers: Xlib defines macros, such as Bool and Status, that Qt's own names would meet.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using textos::resposta_oi;
using textos::resposta_padrao;

constexpr int espera_ms = 30000;  // a guard against a hang, not a measure of speed
// Orca has taken in a key once its log has not grown for this long: it logs every event it handles.
constexpr int calma_ms = 1000;

const QString titulo = QStringLiteral("Quorvel AI - Kestrune");
const QString saudacao = textos::saudacao.trimmed();
// How the greeting's one line wraps in the 50-character message area: two rows on the screen.
const QString saudacao_primeira_fileira = QStringLiteral("Hi! I'm available to reply your qustions at any");
const QString saudacao_segunda_fileira = QStringLiteral("time!.");
const QString linha_vazia = QStringLiteral("blank");  // what Orca says for an empty line

// What Orca says as each part of the window takes the focus: its name and its role. The role's word comes
// from the accessibility libraries that Orca runs on, which call a push button otherwise from one release
// to the next, and Orca 51 ends these without a full stop. Only the releases whose words are known here are
// read: another one needs its words checked first, and has none here.
struct Nomes {
    QString conversa;
    QString entrada;
    QString botao;
};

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

// Orca's desktop layout: Say All, and flat review's current and next line.
const QString ler_tudo = QStringLiteral("KP_Add");
const QString revisar_linha = QStringLiteral("KP_Up");
const QString revisar_seguinte = QStringLiteral("KP_Page_Up");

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

QString linha_resposta(const QString& resposta)
{
    return QStringLiteral("Ombrelix: ") + resposta;
}

QString linha_usuario(const QString& texto)
{
    return QStringLiteral("Voc\u00EA: ") + texto;
}

}  // namespace

class TesteLeitorDeTela : public QObject {
    Q_OBJECT

    QDir pasta;                   // the home, settings and logs of every server, kept after the run
    QTemporaryDir pasta_sockets;  // XDG_RUNTIME_DIR, short enough for the servers' socket paths
    QString registro_orca;        // the debug log of the Orca of the row under way
    QString registro_fala;
    Nomes nomes;      // as this Orca says them
    int rodadas = 0;  // how many times Orca has been started
    QProcessEnvironment ambiente;

    QProcess servidor_x;
    std::unique_ptr<Display, int (*)(Display*)> conexao_x{nullptr, XCloseDisplay};
    QProcess barramento;
    QProcess barramento_acessibilidade;
    QProcess gerenciador_janelas;
    QProcess servidor_fala;
    QProcess orca;
    QProcess programa;
    QProcess sessao_tardia;       // a session bus for the window alone
    QProcess lancador_tardio;     // the accessibility bus launcher on it, which comes up late
    QByteArray endereco_na_raiz;  // the bus's address, while it is off the root window
    QString janela;
    qint64 inicio_programa = 0;  // where the log stood as the window was opened

    // Starts a server with its output in a file of its own, beside the others.
    bool iniciar(QProcess& servidor, const QString& comando, const QStringList& argumentos) const
    {
        servidor.setProcessEnvironment(ambiente);
        servidor.setProcessChannelMode(QProcess::MergedChannels);
        servidor.setStandardOutputFile(pasta.filePath(QFileInfo(comando).fileName() + QStringLiteral(".out")),
                                       QIODevice::Append);
        servidor.start(comando, argumentos);
        return servidor.waitForStarted(espera_ms);
    }

    static void encerrar(QProcess& processo) { encerrar_processo(processo, espera_ms); }

    // Runs an X client to its end and gives what it printed.
    QString x(const QString& programa_x, const QStringList& argumentos) const
    {
        QProcess cliente;
        cliente.setProcessEnvironment(ambiente);
        cliente.start(programa_x, argumentos);
        if (!cliente.waitForFinished(espera_ms) || cliente.exitCode() != 0) {
            qWarning() << programa_x << argumentos << "failed:" << cliente.readAllStandardError();
            return {};
        }
        return QString::fromUtf8(cliente.readAllStandardOutput()).trimmed();
    }

    QString xdotool(const QStringList& argumentos) const { return x(QStringLiteral("xdotool"), argumentos); }

    qint64 posicao_registro() const { return QFileInfo(registro_orca).size(); }

    // Waits until Orca has done with what it was given.
    void esperar_calma() const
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
    QString tecla_numero(const QString& nome) const
    {
        const QHash<QString, QString> apelidos = {{QStringLiteral("ctrl"), QStringLiteral("Control_L")},
                                                  {QStringLiteral("shift"), QStringLiteral("Shift_L")}};
        const KeySym simbolo = XStringToKeysym(qPrintable(apelidos.value(nome, nome)));
        const KeyCode numero = simbolo == NoSymbol ? 0 : XKeysymToKeycode(conexao_x.get(), simbolo);
        return numero == 0 ? QString() : QString::number(numero);
    }

    // Presses a key, "ctrl+Home" say, and waits until Orca has presented it. Orca reads the modifiers
    // from the last key event it has seen when the caret moves, so they are held until then, as a
    // person's fingers are: let go at once, they would turn Ctrl+Home into Home.
    void pressionar(const QString& tecla) const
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
    bool iniciar_barramento_tardio(QProcessEnvironment& ambiente_programa)
    {
        sessao_tardia.setProcessEnvironment(ambiente);
        sessao_tardia.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                            QStringLiteral("--print-address=1")});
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

    Atom atomo_do_endereco() const { return XInternAtom(conexao_x.get(), "AT_SPI_BUS", False); }

    // Takes the accessibility bus's address off the root window, and gives it.
    QByteArray tirar_endereco_da_raiz() const
    {
        Atom tipo = None;
        int formato = 0;
        unsigned long tamanho = 0;
        unsigned long resto = 0;
        unsigned char* dados = nullptr;
        XGetWindowProperty(conexao_x.get(), DefaultRootWindow(conexao_x.get()), atomo_do_endereco(), 0, 1024, True,
                           XA_STRING, &tipo, &formato, &tamanho, &resto, &dados);
        QByteArray valor(reinterpret_cast<const char*>(dados), dados == nullptr ? 0 : static_cast<qsizetype>(tamanho));
        if (dados != nullptr) {
            XFree(dados);
        }
        XSync(conexao_x.get(), False);
        return valor;
    }

    void repor_endereco_na_raiz()
    {
        if (endereco_na_raiz.isEmpty()) {
            return;
        }
        XChangeProperty(conexao_x.get(), DefaultRootWindow(conexao_x.get()), atomo_do_endereco(), XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(endereco_na_raiz.constData()),
                        static_cast<int>(endereco_na_raiz.size()));
        XSync(conexao_x.get(), False);
        endereco_na_raiz.clear();
    }

    // Ends the late bus and its launcher, and puts the bus's address back where the launcher left it.
    void encerrar_barramento_tardio()
    {
        encerrar(lancador_tardio);
        encerrar(sessao_tardia);
        repor_endereco_na_raiz();
    }

    QString registro_desde(qint64 posicao) const
    {
        QFile arquivo(registro_orca);
        if (!arquivo.open(QIODevice::ReadOnly) || !arquivo.seek(posicao)) {
            return {};
        }
        // A text of several lines goes on in the log on lines indented by 18 blanks.
        return QString::fromUtf8(arquivo.readAll())
            .replace(QStringLiteral("\n                  "), QStringLiteral("\n"));
    }

    enum class Ecos { com, sem };

    // What Orca has spoken since `posicao` in the log, one utterance an item. Orca echoes a key it is
    // given by its name ("tab", "left shift") or its character, and logs that it presents the key: two
    // lines above the echo in Orca 43 and 48, and in Orca 51 as the last thing it logs that it echoes
    // before it speaks; `Ecos::sem` leaves the echoes out, and keeps only what Orca read. A line
    // that Orca reads ends in the blank at which it wraps or in its line break, which are not heard,
    // and are left out here.
    QStringList falas_desde(qint64 posicao, Ecos ecos = Ecos::com) const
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
    QString leitura_continua_desde(qint64 posicao) const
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
    QStringList teclar(const QStringList& teclas) const
    {
        qint64 antes = posicao_registro();
        for (const QString& tecla : teclas) {
            antes = posicao_registro();
            pressionar(tecla);
        }
        return falas_desde(antes, Ecos::sem);
    }

    int chamadas_terminadas() const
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
    void enviar(const QString& texto, bool com_ponteiro) const
    {
        const int antes = chamadas_terminadas();
        QVERIFY(teclar({QStringLiteral("Tab")}).contains(nomes.entrada));
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), texto});
        esperar_calma();
        if (com_ponteiro) {
            const QString geometria = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), janela});
            const QRegularExpressionMatch largura = QRegularExpression(QStringLiteral("WIDTH=(\\d+)")).match(geometria);
            const QRegularExpressionMatch altura = QRegularExpression(QStringLiteral("HEIGHT=(\\d+)")).match(geometria);
            QVERIFY(largura.hasMatch() && altura.hasMatch());
            // The button is at the right end of the input row, at the window's bottom.
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), janela,
                     QString::number(largura.captured(1).toInt() - 20),
                     QString::number(altura.captured(1).toInt() - 22), QStringLiteral("click"), QStringLiteral("1")});
        } else {
            teclar({QStringLiteral("Tab"), QStringLiteral("space")});
        }
        QTRY_COMPARE_WITH_TIMEOUT(chamadas_terminadas(), antes + 1, espera_ms);
        esperar_calma();
    }

    // Shift+Tab from the button, through the entry field, to the message area.
    void voltar_a_conversa() const
    {
        const QStringList falas = teclar({QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab")});
        QVERIFY2(falas.contains(nomes.conversa), qPrintable(falas.join(QStringLiteral(" | "))));
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void nomeia_cada_parte_que_recebe_o_foco_data();
    void nomeia_cada_parte_que_recebe_o_foco();
    void le_a_linha_a_que_o_cursor_chega_data();
    void le_a_linha_a_que_o_cursor_chega();
    void le_tudo_do_cursor_ate_o_fim_data();
    void le_tudo_do_cursor_ate_o_fim();
    void revisao_plana_mostra_as_fileiras_da_tela_data();
    void revisao_plana_mostra_as_fileiras_da_tela();
    void apresenta_a_janela_aberta_antes_do_barramento();
    void a_resposta_nova_e_lida_do_fim_data();
    void a_resposta_nova_e_lida_do_fim();
};

void TesteLeitorDeTela::initTestCase()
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
    conexao_x.reset(XOpenDisplay(qPrintable(ambiente.value(QStringLiteral("DISPLAY")))));
    QVERIFY2(conexao_x != nullptr, "could not connect to Xvfb");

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
    nomes = nomes_ditos_por(versao_orca);
    QVERIFY2(!nomes.conversa.isEmpty(),
             qPrintable(QStringLiteral("what Orca %1 says for the window's parts is not known here").arg(versao_orca)));
}

void TesteLeitorDeTela::cleanupTestCase()
{
    encerrar(programa);
    encerrar(orca);
    encerrar_barramento_tardio();
    encerrar(servidor_fala);
    encerrar(gerenciador_janelas);
    encerrar(barramento_acessibilidade);
    encerrar(barramento);
    conexao_x.reset();
    encerrar(servidor_x);

    // The buses start servers of their own (Orca's registry, the settings store), which end once
    // their bus is gone; any still running after that is ended here, by its id, and reported.
    const QStringList ids = encerrar_restantes(pasta_sockets.path(), espera_ms);
    QVERIFY2(ids.isEmpty(), qPrintable(QStringLiteral("still running after the run: ") + ids.join(u' ')));
}

// Each row starts Orca and then opens the window afresh, as Orca presents it to a person who has just
// started both. Orca 48 keeps the objects of a window that has closed as gone, by where they were in its
// memory, for up to a minute; the objects of the next window can come to lie at the same places, and
// Orca then takes them as gone too and never speaks their focus. A fresh Orca knows of no gone objects.
void TesteLeitorDeTela::init()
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

    // The row of a bus that comes up late gives the window a session bus where the accessibility bus
    // launcher takes its name only once the window is active.
    const bool barramento_atrasado =
        qstrcmp(QTest::currentTestFunction(), "apresenta_a_janela_aberta_antes_do_barramento") == 0;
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
            if (fala.startsWith(titulo) || fala == nomes.conversa) {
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

void TesteLeitorDeTela::cleanup()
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

void TesteLeitorDeTela::nomeia_cada_parte_que_recebe_o_foco_data()
{
    QTest::addColumn<QStringList>("teclas");
    QTest::addColumn<QString>("fala");

    const QString tab = QStringLiteral("Tab");
    const QString volta = QStringLiteral("shift+Tab");
    // Orca's desktop layout: Insert+KP_Enter speaks the title of the active window.
    QTest::newRow("the window, on asking for its title") << QStringList{QStringLiteral("Insert+KP_Enter")} << titulo;
    // The window opens with the focus on the message area, the first of its parts.
    QTest::newRow("the message area as the window opens") << QStringList{} << nomes.conversa;
    QTest::newRow("Tab to the entry field") << QStringList{tab} << nomes.entrada;
    QTest::newRow("Tab again to the button") << QStringList{tab, tab} << nomes.botao;
    QTest::newRow("Tab round to the message area") << QStringList{tab, tab, tab} << nomes.conversa;
    QTest::newRow("Shift+Tab to the button") << QStringList{volta} << nomes.botao;
    QTest::newRow("Shift+Tab again to the entry field") << QStringList{volta, volta} << nomes.entrada;
    QTest::newRow("Shift+Tab round to the message area") << QStringList{volta, volta, volta} << nomes.conversa;
}

void TesteLeitorDeTela::nomeia_cada_parte_que_recebe_o_foco()
{
    QFETCH(QStringList, teclas);
    QFETCH(QString, fala);

    const QStringList falas = teclas.isEmpty() ? falas_desde(inicio_programa, Ecos::sem) : teclar(teclas);
    QVERIFY2(falas.contains(fala), qPrintable(falas.join(QStringLiteral(" | "))));
}

void TesteLeitorDeTela::le_a_linha_a_que_o_cursor_chega_data()
{
    QTest::addColumn<QStringList>("teclas");
    QTest::addColumn<QString>("fala");

    // The transcript as the window opens: the greeting on two screen rows, an empty line, and the
    // empty line where the next message goes. Each row starts from the top, where a person would.
    const QString inicio = QStringLiteral("ctrl+Home");
    const QString baixo = QStringLiteral("Down");
    const QString cima = QStringLiteral("Up");
    QTest::newRow("Down to the greeting's second row") << QStringList{inicio, baixo} << saudacao_segunda_fileira;
    QTest::newRow("Down again to the empty line") << QStringList{inicio, baixo, baixo} << linha_vazia;
    QTest::newRow("Up back to the greeting's first row")
        << QStringList{inicio, baixo, cima} << saudacao_primeira_fileira;
    QTest::newRow("Ctrl+Home from the end to the first row")
        << QStringList{QStringLiteral("ctrl+End"), inicio} << saudacao_primeira_fileira;
    QTest::newRow("Ctrl+End to the end, then Up twice to the greeting")
        << QStringList{inicio, QStringLiteral("ctrl+End"), cima, cima} << saudacao_segunda_fileira;
    QTest::newRow("Page Down to the end, then Up twice to the greeting")
        << QStringList{inicio, QStringLiteral("Page_Down"), cima, cima} << saudacao_segunda_fileira;
    QTest::newRow("Page Up from the end to the first row")
        << QStringList{QStringLiteral("ctrl+End"), QStringLiteral("Page_Up")} << saudacao_primeira_fileira;
    // Home and End move within a row, and Orca speaks the character they reach.
    QTest::newRow("End then Home on the second row, at its first character")
        << QStringList{inicio, baixo, QStringLiteral("End"), QStringLiteral("Home")} << QStringLiteral("t");
    QTest::newRow("End on the first row, then Down to the end of the second")
        << QStringList{inicio, QStringLiteral("End"), baixo} << saudacao_segunda_fileira;
}

void TesteLeitorDeTela::le_a_linha_a_que_o_cursor_chega()
{
    QFETCH(QStringList, teclas);
    QFETCH(QString, fala);

    const QStringList falas = teclar(teclas);
    QVERIFY2(falas.contains(fala), qPrintable(falas.join(QStringLiteral(" | "))));
}

void TesteLeitorDeTela::le_tudo_do_cursor_ate_o_fim_data()
{
    QTest::addColumn<QString>("enviado");
    QTest::addColumn<QStringList>("teclas");
    QTest::addColumn<QString>("lido");

    const QString transcricao =
        saudacao + u' ' + linha_usuario(QStringLiteral("hi")) + u' ' + linha_resposta(resposta_oi);
    QTest::newRow("the greeting, from the top") << QString() << QStringList{QStringLiteral("ctrl+Home")} << saudacao;
    QTest::newRow("the whole conversation, from the top")
        << QStringLiteral("hi") << QStringList{QStringLiteral("ctrl+Home")} << transcricao;
    // From the reply's last row Say All starts at the sentence the caret is in, and reads to the end.
    QTest::newRow("the reply's last sentence, from the end")
        << QStringLiteral("hi") << QStringList{QStringLiteral("ctrl+End"), QStringLiteral("Up")}
        << QStringLiteral("I don't have emotions, so I have to simulate them.");
}

void TesteLeitorDeTela::le_tudo_do_cursor_ate_o_fim()
{
    QFETCH(QString, enviado);
    QFETCH(QStringList, teclas);
    QFETCH(QString, lido);

    if (!enviado.isEmpty()) {
        enviar(enviado, false);
        QVERIFY(!QTest::currentTestFailed());
        voltar_a_conversa();
        QVERIFY(!QTest::currentTestFailed());
    }
    teclar(teclas);
    const qint64 antes = posicao_registro();
    teclar({ler_tudo});
    QCOMPARE(leitura_continua_desde(antes), lido);
}

void TesteLeitorDeTela::revisao_plana_mostra_as_fileiras_da_tela_data()
{
    QTest::addColumn<QString>("enviado");
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<int>("fileiras_minimas");  // of the last line, which is longer than the area is wide

    QTest::newRow("the greeting") << QString() << QStringList{saudacao} << 2;
    QTest::newRow("after hi") << QStringLiteral("hi")
                              << QStringList{saudacao, linha_usuario(QStringLiteral("hi")), linha_resposta(resposta_oi)}
                              << 3;
    QTest::newRow("after a line with no reply of its own")
        << QStringLiteral("tell me more")
        << QStringList{saudacao, linha_usuario(QStringLiteral("tell me more")), linha_resposta(resposta_padrao)} << 4;
}

// Flat review walks the window row by row as the screen shows it, from the message area's first row
// down to the input row, which holds the button.
void TesteLeitorDeTela::revisao_plana_mostra_as_fileiras_da_tela()
{
    QFETCH(QString, enviado);
    QFETCH(QStringList, linhas);
    QFETCH(int, fileiras_minimas);

    if (!enviado.isEmpty()) {
        enviar(enviado, false);
        QVERIFY(!QTest::currentTestFailed());
        voltar_a_conversa();
        QVERIFY(!QTest::currentTestFailed());
    }
    teclar({QStringLiteral("ctrl+Home")});
    QStringList fileiras;
    QStringList lidas = teclar({revisar_linha});
    // One more row than the area has lines, and the input row, is as far as the walk can go.
    while (fileiras.size() < 22 && !lidas.isEmpty() && !lidas.last().contains(QStringLiteral("Enviar"))) {
        // Orca names an empty row on the screen as it names an empty line.
        if (lidas.last() != linha_vazia) {
            fileiras.append(lidas.last());
        }
        lidas = teclar({revisar_seguinte});
    }
    const QString visto = fileiras.join(QStringLiteral(" | "));

    // The rows make up the lines in order, each row within one line.
    qsizetype fileira = 0;
    QList<int> fileiras_por_linha;
    for (const QString& linha : linhas) {
        QString junto;
        int contadas = 0;
        while (fileira < fileiras.size() && junto.size() < linha.size()) {
            junto += (junto.isEmpty() ? QString() : QStringLiteral(" ")) + fileiras[fileira++];
            ++contadas;
        }
        QVERIFY2(junto == linha, qPrintable(QStringLiteral("rows: ") + visto));
        fileiras_por_linha.append(contadas);
    }
    QVERIFY2(fileira == fileiras.size(), qPrintable(QStringLiteral("rows: ") + visto));
    QCOMPARE(fileiras_por_linha.first(), 2);
    QCOMPARE(fileiras[0], saudacao_primeira_fileira);
    QCOMPARE(fileiras[1], saudacao_segunda_fileira);
    QVERIFY2(fileiras_por_linha.last() >= fileiras_minimas, qPrintable(QStringLiteral("rows: ") + visto));
}

// The window is active before the accessibility bus has said where it is, as on a busy system or when
// the bus comes up after the program. init() has seen Orca present it all the same; Orca then follows
// the focus through the window.
void TesteLeitorDeTela::apresenta_a_janela_aberta_antes_do_barramento()
{
    const QStringList falas = teclar({QStringLiteral("Tab")});
    QVERIFY2(falas.contains(nomes.entrada), qPrintable(falas.join(QStringLiteral(" | "))));
}

void TesteLeitorDeTela::a_resposta_nova_e_lida_do_fim_data()
{
    QTest::addColumn<bool>("com_ponteiro");

    QTest::newRow("sent with Tab and Space") << false;
    QTest::newRow("sent with a click") << true;
}

// After a click a person goes back to the message area and reads up from its end to the new reply.
void TesteLeitorDeTela::a_resposta_nova_e_lida_do_fim()
{
    QFETCH(bool, com_ponteiro);

    enviar(QStringLiteral("hi"), com_ponteiro);
    QVERIFY(!QTest::currentTestFailed());
    voltar_a_conversa();
    QVERIFY(!QTest::currentTestFailed());
    teclar({QStringLiteral("ctrl+End")});
    const QStringList falas = teclar({QStringLiteral("Up")});
    const QString resposta = linha_resposta(resposta_oi);
    // The row above the end is the reply's last row on the screen, wherever the reply wraps.
    QVERIFY2(!falas.isEmpty() && falas.last().size() > 1 && resposta.endsWith(falas.last()),
             qPrintable(falas.join(QStringLiteral(" | "))));
}

QTEST_GUILESS_MAIN(TesteLeitorDeTela)
#include "tst_leitor_de_tela.moc"
