// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program on X11, under the window managers of the desktops people log into, each on an X
// server and a D-Bus session of the test's own. A window manager pings a window that a person acts on
// (_NET_WM_PING) and takes one that does not answer within a few seconds for a hung one. While a long
// reply is spoken, with a click in the window and a request to close it, none may take the program for a hung one, and
// the close takes effect once the speech has ended; the same with the program stopped must bring each
// one's verdict, which shows that the check sees it.
#include "sessao_de_area_de_trabalho.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <utility>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr int espera_ms = SessaoDeAreaDeTrabalho::espera_ms;
// Longer than any of their patience twice over: the slowest verdict came 7 s after the close request.
constexpr int segundos_fala = 12;
// How long the stopped program is given to draw a verdict after the close request.
constexpr int espera_veredito_ms = 20000;

const QString gnome = QStringLiteral("GNOME Shell on Xorg (gnome-shell --x11)");

// A window that went away between two looks at it is no fault of the test.
int ignorar_erro_x(Display* /*conexao*/, XErrorEvent* /*erro*/)
{
    return 0;
}

}  // namespace

class TesteGerenciadoresX11 : public QObject {
    Q_OBJECT

    SessaoDeAreaDeTrabalho sessao;  // its home in its runtime folder, afresh for each row
    QString nome_gerenciador;
    QString registro_gerenciador;
    QString registro_dialogos;  // what the window manager asked zenity for, a line for each dialog

    Window relogio = None;  // the test's own window, for the server's time
    QProcess gerenciador;
    QProcess programa;

    Display* conexao_x() const { return sessao.conexao_x.get(); }

    Atom atomo(const char* nome) const { return XInternAtom(conexao_x(), nome, False); }

    // A property of a window, as the X server has it now: its items of `formato` bits, as longs.
    QList<unsigned long> propriedade(Window janela, const char* nome) const
    {
        Atom tipo = None;
        int formato = 0;
        unsigned long itens = 0;
        unsigned long restantes = 0;
        unsigned char* dados = nullptr;
        QList<unsigned long> valores;
        if (XGetWindowProperty(conexao_x(), janela, atomo(nome), 0, 1024, False, AnyPropertyType, &tipo, &formato,
                               &itens, &restantes, &dados) == Success &&
            dados != nullptr) {
            for (unsigned long i = 0; i < itens; ++i) {
                if (formato == 32) {
                    valores.append(reinterpret_cast<unsigned long*>(dados)[i]);
                } else if (formato == 8) {
                    valores.append(dados[i]);
                }
            }
        }
        if (dados != nullptr) {
            XFree(dados);
        }
        return valores;
    }

    QString texto(Window janela, const char* nome) const
    {
        QByteArray bytes;
        for (const unsigned long byte : propriedade(janela, nome)) {
            bytes.append(static_cast<char>(byte));
        }
        return QString::fromUtf8(bytes);
    }

    Window raiz() const { return DefaultRootWindow(conexao_x()); }

    // The X server's time now, as a window manager takes it: a property changed on a window of the test's
    // own, never shown, whose notice carries the time.
    Time hora_do_servidor()
    {
        Display* const x = conexao_x();
        if (relogio == None) {
            relogio = XCreateSimpleWindow(x, raiz(), -10, -10, 1, 1, 0, 0, 0);
            XSelectInput(x, relogio, PropertyChangeMask);
        }
        XChangeProperty(x, relogio, atomo("_OMBRELIX_HORA"), XA_STRING, 8, PropModeReplace, nullptr, 0);
        XEvent aviso;
        XWindowEvent(x, relogio, PropertyChangeMask, &aviso);
        return aviso.xproperty.time;
    }

    QList<Window> clientes() const
    {
        QList<Window> janelas;
        for (const unsigned long janela : propriedade(raiz(), "_NET_CLIENT_LIST")) {
            janelas.append(janela);
        }
        return janelas;
    }

    // The program's window among the window manager's clients, by the process id that Qt sets on it.
    Window janela_do_programa() const
    {
        for (const Window janela : clientes()) {
            const QList<unsigned long> pid = propriedade(janela, "_NET_WM_PID");
            if (!pid.isEmpty() && static_cast<qint64>(pid.first()) == programa.processId()) {
                return janela;
            }
        }
        return None;
    }

    QString descrever(Window janela) const
    {
        // WM_CLASS is the instance's name and the class's, each ended by a null.
        const QStringList classe = texto(janela, "WM_CLASS").split(QChar(u'\0'), Qt::SkipEmptyParts);
        return QStringLiteral("\"%1\" (%2)").arg(texto(janela, "_NET_WM_NAME"), classe.join(QStringLiteral(", ")));
    }

    // Whether the window manager has taken the program for a hung one, by its own answers: a caption
    // that says so (KWin, openbox), a window of its own that asks what to do (xfwm4's dialog, KWin's, the
    // zenity of metacity, marco and muffin), GNOME Shell's dialog, which is drawn by the shell itself.
    // The zenity dialog counts once it is asked for: Debian 13's zenity 4.1.90 refuses the --display
    // that metacity, marco and muffin give it, and shows nothing. `antes` are the clients there were before.
    QString veredito(Window janela, const QList<Window>& antes) const
    {
        if (QFile pedidos(registro_dialogos); pedidos.open(QIODevice::ReadOnly)) {
            if (const QString pedido = QString::fromUtf8(pedidos.readLine()).trimmed(); !pedido.isEmpty()) {
                return QStringLiteral("a dialog asked of zenity: ") + pedido;
            }
        }
        for (const char* nome : {"_NET_WM_VISIBLE_NAME", "_NET_WM_NAME", "WM_NAME"}) {
            const QString legenda = texto(janela, nome);
            if (legenda.contains(QStringLiteral("not responding"), Qt::CaseInsensitive)) {
                return QStringLiteral("the caption \"%1\"").arg(legenda);
            }
        }
        for (const Window outra : clientes()) {
            if (outra != janela && !antes.contains(outra)) {
                return QStringLiteral("the window %1").arg(descrever(outra));
            }
        }
        return nome_gerenciador == gnome ? sessao.dialogo_sem_resposta() : QString();
    }

    // The row's X server, session, and window manager, started once it has set up EWMH's check window.
    // Gives the reason when the window manager cannot run here; fails the test when something that
    // should work did not.
    QString abrir(const QString& comando, const QStringList& argumentos, const QString& area_de_trabalho);
    QString abrir_sessao(const QString& comando, const QStringList& argumentos, const QString& area_de_trabalho,
                         bool& nao_iniciou);
    // Starts the program, activates its window, sends a line and waits for its speech to start; gives
    // the window and the clients there were then.
    Window iniciar_programa(QList<Window>& antes);
    // A click in the window at `desde` + 1 s, then a request to close it at + 2 s.
    void clicar_e_fechar(Window janela, QElapsedTimer& desde);

private slots:
    void initTestCase();
    void cleanup();

    void a_fala_longa_nao_parece_travada_data();
    void a_fala_longa_nao_parece_travada();
};

void TesteGerenciadoresX11::initTestCase()
{
    XSetErrorHandler(ignorar_erro_x);
    sessao.preparar(QStringLiteral(PASTA_REGISTROS));
    if (QTest::currentTestFailed()) {
        return;
    }
    const QDir& pasta = sessao.pasta;
    // First on the window manager's path: a zenity that writes down what it is asked, then runs the real one.
    QVERIFY(pasta.mkpath(QStringLiteral("dialogos")));
    QFile zenity(pasta.filePath(QStringLiteral("dialogos/zenity")));
    QVERIFY(zenity.open(QIODevice::WriteOnly));
    zenity.write("#!/bin/sh\n"
                 "printf '%s\\n' \"$*\" >>\"$OMBRELIX_PEDIDOS_DIALOGO\"\n"
                 "PATH=\"${PATH#*:}\" exec zenity \"$@\"\n");
    zenity.close();
    QVERIFY(zenity.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
}

QString TesteGerenciadoresX11::abrir(const QString& comando, const QStringList& argumentos,
                                     const QString& area_de_trabalho)
{
    return abrir_ate_tres_vezes(
        [&](bool& nao_iniciou) { return abrir_sessao(comando, argumentos, area_de_trabalho, nao_iniciou); },
        [this] { cleanup(); });
}

QString TesteGerenciadoresX11::abrir_sessao(const QString& comando, const QStringList& argumentos,
                                            const QString& area_de_trabalho, bool& nao_iniciou)
{
    sessao.comecar();
    registro_gerenciador = sessao.na_pasta(QStringLiteral("gerenciador.log"));
    QProcessEnvironment& ambiente = sessao.ambiente;
    for (const auto& [variavel, sub] : {std::pair{"HOME", "home"}, std::pair{"XDG_CONFIG_HOME", "config"},
                                        std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CACHE_HOME", "cache"}}) {
        const QString caminho = sessao.pasta_execucao->filePath(QString::fromUtf8(sub));
        QDir().mkpath(caminho);
        ambiente.insert(QString::fromUtf8(variavel), caminho);
    }
    ambiente.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    ambiente.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), area_de_trabalho);
    if (sessao.iniciar_servidor_x(QSize(1280, 1024)).isEmpty() || !sessao.iniciar_barramentos()) {
        return {};
    }

    registro_dialogos = sessao.na_pasta(QStringLiteral("dialogos.log"));
    QProcessEnvironment ambiente_gerenciador = ambiente;
    ambiente_gerenciador.insert(QStringLiteral("PATH"), sessao.pasta.filePath(QStringLiteral("dialogos")) + u':' +
                                                            ambiente.value(QStringLiteral("PATH")));
    ambiente_gerenciador.insert(QStringLiteral("OMBRELIX_PEDIDOS_DIALOGO"), registro_dialogos);
    gerenciador.setProcessEnvironment(ambiente_gerenciador);
    gerenciador.setProcessChannelMode(QProcess::MergedChannels);
    gerenciador.setStandardOutputFile(registro_gerenciador);
    gerenciador.start(comando, argumentos);
    if (!gerenciador.waitForStarted(espera_ms)) {
        const QString falha = comando + QStringLiteral(" is needed: scripts/install-deps desktop installs it");
        [&] { QFAIL(qPrintable(falha)); }();
        return {};
    }
    // EWMH's check window: set on the root, and naming itself, once the window manager manages the screen.
    const auto pronto = [&] {
        const QList<unsigned long> verificacao = propriedade(raiz(), "_NET_SUPPORTING_WM_CHECK");
        if (verificacao.isEmpty() || propriedade(verificacao.first(), "_NET_SUPPORTING_WM_CHECK") != verificacao) {
            return false;
        }
        return nome_gerenciador != gnome ||
               sessao.avaliar(QStringLiteral("Main.layoutManager._startingUp")) == QStringLiteral("false");
    };
    if (!QTest::qWaitFor([&] { return pronto() || gerenciador.state() == QProcess::NotRunning; }, espera_ms) ||
        gerenciador.state() == QProcess::NotRunning) {
        nao_iniciou = true;
        return comando + QStringLiteral(" did not start on Xvfb: see ") + registro_gerenciador;
    }
    if (nome_gerenciador == gnome) {
        // Out of the overview that the shell starts in, as after a first look at the desktop.
        sessao.avaliar(QStringLiteral("Main.overview.hide()"));
    }
    return {};
}

Window TesteGerenciadoresX11::iniciar_programa(QList<Window>& antes)
{
    Window janela = None;
    if (!sessao.iniciar_programa(programa, QStringLiteral(PROGRAMA), QStringLiteral("xcb"), segundos_fala) ||
        !QTest::qWaitFor([&] { return (janela = janela_do_programa()) != None; }, espera_ms)) {
        [] { QFAIL("the program's window was not managed"); }();
        return None;
    }
    // Focused, as a window opened from a menu is, where the keys go.
    QString erro =
        sessao.xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(janela)});
    [&] { QVERIFY2(erro.isEmpty(), qPrintable(erro)); }();
    QTest::qWait(500);
    antes = clientes();
    // As a person with the keyboard sends a line: Tab from the message area, where the window opens with
    // the focus, to the entry field; the line; Tab to the button and Space.
    const int falas = sessao.chamadas(false);
    for (const QStringList& teclas :
         {QStringList{QStringLiteral("key"), QStringLiteral("Tab")},
          QStringList{QStringLiteral("type"), QStringLiteral("hi")},
          QStringList{QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("space")}}) {
        erro = sessao.xdotool(QStringList{teclas.first(), QStringLiteral("--delay"), QStringLiteral("50")} +
                              teclas.mid(1));
        [&] { QVERIFY2(erro.isEmpty(), qPrintable(erro)); }();
    }
    [&] { QTRY_COMPARE_WITH_TIMEOUT(sessao.chamadas(false), falas + 1, espera_ms); }();
    return janela;
}

void TesteGerenciadoresX11::clicar_e_fechar(Window janela, QElapsedTimer& desde)
{
    int x = 0;
    int y = 0;
    Window filha = None;
    XWindowAttributes atributos{};
    XGetWindowAttributes(conexao_x(), janela, &atributos);
    XTranslateCoordinates(conexao_x(), janela, raiz(), 0, 0, &x, &y, &filha);
    // In the message area, which a click leaves as it is.
    QTest::qWait(static_cast<int>(std::max<qint64>(0, 1000 - desde.elapsed())));
    const QString erro =
        sessao.xdotool({QStringLiteral("mousemove"), QString::number(x + atributos.width / 2),
                        QString::number(y + atributos.height / 4), QStringLiteral("click"), QStringLiteral("1")});
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    // The close asked of the window manager as a taskbar asks it (_NET_CLOSE_WINDOW), which takes the
    // path of the close button and of Alt+F4, whose key Plasma 6 leaves to a daemon of its own. With the
    // server's time: mutter and its kin ping with the request's, and not at all without one.
    QTest::qWait(static_cast<int>(std::max<qint64>(0, 2000 - desde.elapsed())));
    XEvent pedido{};
    pedido.xclient.type = ClientMessage;
    pedido.xclient.window = janela;
    pedido.xclient.message_type = atomo("_NET_CLOSE_WINDOW");
    pedido.xclient.format = 32;
    pedido.xclient.data.l[0] = static_cast<long>(hora_do_servidor());
    pedido.xclient.data.l[1] = 2;  // from a taskbar
    XSendEvent(conexao_x(), raiz(), False, SubstructureRedirectMask | SubstructureNotifyMask, &pedido);
    XSync(conexao_x(), False);
}

void TesteGerenciadoresX11::cleanup()
{
    SessaoDeAreaDeTrabalho::encerrar(programa);
    SessaoDeAreaDeTrabalho::encerrar(gerenciador);
    relogio = None;
    sessao.terminar();
}

void TesteGerenciadoresX11::a_fala_longa_nao_parece_travada_data()
{
    QTest::addColumn<QString>("comando");
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QString>("area_de_trabalho");
    QTest::newRow(qPrintable(gnome)) << QStringLiteral("gnome-shell")
                                     << QStringList{QStringLiteral("--x11"), QStringLiteral("--unsafe-mode")}
                                     << QStringLiteral("GNOME");
    QTest::newRow("Plasma (kwin_x11)") << QStringLiteral("kwin_x11") << QStringList{} << QStringLiteral("KDE");
    QTest::newRow("Xfce (xfwm4)") << QStringLiteral("xfwm4") << QStringList{} << QStringLiteral("XFCE");
    QTest::newRow("MATE (marco)") << QStringLiteral("marco") << QStringList{} << QStringLiteral("MATE");
    QTest::newRow("LXDE and LXQt (openbox)") << QStringLiteral("openbox") << QStringList{} << QStringLiteral("LXDE");
    QTest::newRow("GNOME Flashback (metacity)")
        << QStringLiteral("metacity") << QStringList{} << QStringLiteral("GNOME-Flashback:GNOME");
    QTest::newRow("Cinnamon (muffin)") << QStringLiteral("muffin") << QStringList{} << QStringLiteral("X-Cinnamon");
}

void TesteGerenciadoresX11::a_fala_longa_nao_parece_travada()
{
    QFETCH(QString, comando);
    QFETCH(QStringList, argumentos);
    QFETCH(QString, area_de_trabalho);
    nome_gerenciador = QString::fromUtf8(QTest::currentDataTag());
    if (comando == u"gnome-shell") {
        // GNOME Shell 49 and later run on Wayland only.
        QProcess ajuda;
        ajuda.start(comando, {QStringLiteral("--help")});
        if (ajuda.waitForFinished(espera_ms) &&
            !SessaoDeAreaDeTrabalho::oferece_opcao(QString::fromUtf8(ajuda.readAllStandardOutput()),
                                                   QStringLiteral("--x11"))) {
            QSKIP("this GNOME Shell has no X11 session");
        }
    }
    if (const QString motivo = abrir(comando, argumentos, area_de_trabalho); !motivo.isEmpty()) {
        QFAIL(qPrintable(motivo));
    }
    if (QTest::currentTestFailed()) {
        return;
    }

    // The speech, with a click at +1 s and a close request at +2 s: no verdict, and the close after it.
    QList<Window> antes;
    Window janela = iniciar_programa(antes);
    QVERIFY(!QTest::currentTestFailed());
    QElapsedTimer fala;
    fala.start();
    clicar_e_fechar(janela, fala);
    QVERIFY(!QTest::currentTestFailed());
    const int falas = sessao.chamadas(false);
    while (sessao.chamadas(true) < falas && fala.elapsed() < espera_ms) {
        if (const QString visto = veredito(janela, antes); !visto.isEmpty()) {
            QFAIL(qPrintable(QStringLiteral("%1 s into the speech, %2 took the window for a hung one: %3; see %4")
                                 .arg(fala.elapsed() / 1000.0)
                                 .arg(nome_gerenciador, visto, registro_gerenciador)));
        }
        QVERIFY2(programa.state() == QProcess::Running || sessao.chamadas(true) == falas,
                 "the window closed before the speech ended");
        QTest::qWait(250);
    }
    QVERIFY2(sessao.chamadas(true) == falas, "the speech did not end");
    QVERIFY2(fala.elapsed() >= qint64{segundos_fala - 1} * 1000, "the speech was cut short");
    QVERIFY2(programa.state() == QProcess::NotRunning || programa.waitForFinished(espera_ms),
             "the window did not close after the speech");
    QCOMPARE(programa.exitStatus(), QProcess::NormalExit);
    QCOMPARE(programa.exitCode(), 0);

    // The control: the same with the program stopped, as a hung one is, must bring the verdict.
    janela = iniciar_programa(antes);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(::kill(static_cast<pid_t>(programa.processId()), SIGSTOP) == 0);
    QElapsedTimer parado;
    parado.start();
    clicar_e_fechar(janela, parado);
    QString visto;
    const bool viu =
        QTest::qWaitFor([&] { return !(visto = veredito(janela, antes)).isEmpty(); }, 2000 + espera_veredito_ms);
    qInfo("stopped: %s after %.1f s", qPrintable(viu ? visto : QStringLiteral("no verdict")),
          static_cast<double>(parado.elapsed()) / 1000);
    ::kill(static_cast<pid_t>(programa.processId()), SIGKILL);
    ::kill(static_cast<pid_t>(programa.processId()), SIGCONT);
    programa.waitForFinished(espera_ms);
    QVERIFY2(viu, "no verdict on the stopped program: the check does not see this window manager's");
}

QTEST_GUILESS_MAIN(TesteGerenciadoresX11)
#include "tst_gerenciadores_x11.moc"
