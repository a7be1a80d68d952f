// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's wait for a command, on an X server of the test's own: the test pings the window as an X11
// window manager does (_NET_WM_PING, answered to the root window) and asks it to close (WM_DELETE_WINDOW).
// The pings are answered while the command runs, and nothing else reaches the window until it has
// ended; outside the wait, a window whose event loop does not run answers none, as a hung one must not.
#include "espera_da_fala.h"
#include "espera_de_teste.h"
#include "servidor_x_de_teste.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include <X11/Xlib.h>

namespace {

constexpr int espera_ms = 20000;  // a guard against a hang, not a measure of speed

// The window manager's side, on a connection of its own, used by one thread at a time: it sends the
// window its pings and close request, and sees the answers that reach the root window.
class gerenciador_de_teste {
public:
    gerenciador_de_teste() : conexao(XOpenDisplay(nullptr))
    {
        if (conexao != nullptr) {
            raiz = DefaultRootWindow(conexao);
            protocolos = XInternAtom(conexao, "WM_PROTOCOLS", False);
            ping = XInternAtom(conexao, "_NET_WM_PING", False);
            fechar = XInternAtom(conexao, "WM_DELETE_WINDOW", False);
            // A window manager takes the answers through SubstructureRedirect, which the test leaves free
            // for the window's own maps: EWMH sends them with SubstructureNotify as well, Qt with
            // StructureNotify.
            XSelectInput(conexao, raiz, StructureNotifyMask | SubstructureNotifyMask);
            XSync(conexao, False);
        }
    }
    ~gerenciador_de_teste()
    {
        if (conexao != nullptr) {
            XCloseDisplay(conexao);
        }
    }
    gerenciador_de_teste(const gerenciador_de_teste&) = delete;
    gerenciador_de_teste& operator=(const gerenciador_de_teste&) = delete;

    bool conectado() const { return conexao != nullptr; }

    void pingar(Window janela, long marca) { enviar(janela, static_cast<long>(ping), marca); }
    void pedir_fechamento(Window janela) { enviar(janela, static_cast<long>(fechar), CurrentTime); }

    // Whether the answer to the ping `marca` reaches the root within `ms`.
    bool respondeu(long marca, int ms)
    {
        for (const QDeadlineTimer prazo(ms); !prazo.hasExpired();) {
            while (XPending(conexao) > 0) {
                XEvent evento;
                XNextEvent(conexao, &evento);
                const XClientMessageEvent& mensagem = evento.xclient;
                if (evento.type == ClientMessage && mensagem.window == raiz && mensagem.message_type == protocolos &&
                    static_cast<Atom>(mensagem.data.l[0]) == ping && mensagem.data.l[1] == marca) {
                    return true;
                }
            }
            pollfd espera{ConnectionNumber(conexao), POLLIN, 0};
            ::poll(&espera, 1, static_cast<int>(std::max<qint64>(1, prazo.remainingTime())));
        }
        return false;
    }

private:
    void enviar(Window janela, long protocolo, long marca)
    {
        XEvent evento{};
        evento.xclient.type = ClientMessage;
        evento.xclient.window = janela;
        evento.xclient.message_type = protocolos;
        evento.xclient.format = 32;
        evento.xclient.data.l[0] = protocolo;
        evento.xclient.data.l[1] = marca;
        evento.xclient.data.l[2] = static_cast<long>(janela);
        XSendEvent(conexao, janela, False, NoEventMask, &evento);
        // Once the server has taken it, the event is on its way to the program.
        XSync(conexao, False);
    }

    Display* conexao;
    Window raiz = None;
    Atom protocolos = None;
    Atom ping = None;
    Atom fechar = None;
};

}  // namespace

class TestePingDoGerenciadorX11 : public QObject {
    Q_OBJECT

    QWidget janela;
    Window id = None;

private slots:
    void init();
    void responde_aos_pings_e_deixa_o_resto_para_depois();
    void fora_da_espera_uma_janela_parada_nao_responde();
};

// The window shown, on an X window that a close before may have replaced.
void TestePingDoGerenciadorX11::init()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    janela.resize(200, 100);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    id = static_cast<Window>(janela.winId());
}

void TestePingDoGerenciadorX11::responde_aos_pings_e_deixa_o_resto_para_depois()
{
    gerenciador_de_teste gerenciador;
    QVERIFY(gerenciador.conectado());
    registro_de_eventos registro(janela);
    janela.installEventFilter(&registro);
    janela.windowHandle()->installEventFilter(&registro);

    comando_em_espera comando;
    QVERIFY(comando.iniciar());
    // While the window waits, this thread pings it, asks it to close, and pings it again; only then
    // does the command end. A ping not answered within the guard's time ends it too, and fails below.
    std::atomic<bool> primeiro{false};
    std::atomic<bool> segundo{false};
    std::thread outro([&] {
        gerenciador.pingar(id, 101);
        primeiro = gerenciador.respondeu(101, espera_ms);
        gerenciador.pedir_fechamento(id);
        gerenciador.pingar(id, 102);
        segundo = gerenciador.respondeu(102, espera_ms);
        comando.terminar();
    });
    registro.durante = true;
    esperar_respondendo_ao_ping(&janela, comando.pid);
    registro.durante = false;
    outro.join();

    QVERIFY2(primeiro, "the ping before the close request was not answered during the wait");
    QVERIFY2(segundo, "the ping after the close request was not answered during the wait");
    QVERIFY2(registro.recebidos.empty(), "the window handled an event during the wait");
    errno = 0;
    QCOMPARE(::waitpid(comando.pid, nullptr, WNOHANG), -1);  // already reaped
    QCOMPARE(errno, ECHILD);
    // The close request waited in its queue, and takes effect once the event loop runs again.
    QCOMPARE(registro.fechamentos, 0);
    QTRY_COMPARE_WITH_TIMEOUT(registro.fechamentos, 1, espera_ms);
    janela.removeEventFilter(&registro);
    janela.windowHandle()->removeEventFilter(&registro);
}

// A program that hangs anywhere but in the wait must still be seen to: with the event loop held up, the
// ping read by Qt's reading thread is not answered until the loop runs again.
void TestePingDoGerenciadorX11::fora_da_espera_uma_janela_parada_nao_responde()
{
    gerenciador_de_teste gerenciador;
    QVERIFY(gerenciador.conectado());
    std::promise<bool> parado;
    std::future<bool> respondeu_parado = parado.get_future();
    std::atomic<bool> respondeu_depois{false};
    std::thread outro([&] {
        gerenciador.pingar(id, 201);
        parado.set_value(gerenciador.respondeu(201, 1500));
        respondeu_depois = gerenciador.respondeu(201, espera_ms);
    });
    const auto juntar = qScopeGuard([&] { outro.join(); });
    // The event loop held up, as by a long computation, until the other thread has looked.
    const bool respondeu = respondeu_parado.get();
    QTRY_VERIFY_WITH_TIMEOUT(respondeu_depois, espera_ms);
    QVERIFY2(!respondeu, "the ping was answered while the event loop was held up");
}

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    const pid_t servidor_x = iniciar_servidor_x(1024, 768);
    if (servidor_x == 0) {
        std::fputs("tst_ping_do_gerenciador_x11: Xvfb is needed, and did not start: scripts/install-deps installs it\n",
                   stderr);
        return EXIT_FAILURE;
    }
    int estado = 0;
    {
        QApplication aplicacao(argc, argv);
        TestePingDoGerenciadorX11 teste;
        estado = QTest::qExec(&teste, argc, argv);
    }
    encerrar_servidor_x(servidor_x);
    return estado;
}

#include "tst_ping_do_gerenciador_x11.moc"
