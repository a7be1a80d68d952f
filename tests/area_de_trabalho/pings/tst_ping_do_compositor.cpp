// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's wait for a command, on a headless weston: the compositor's pings are answered while the
// command runs, and nothing else reaches the window until it has ended. The window talks to weston
// through the test's go-between, which pings it as GNOME and KWin do and asks it to close, as their
// close buttons do, between two of weston's messages.
#include "espera_da_fala.h"
#include "espera_de_teste.h"
#include "intermediario_wayland.h"
#include "weston_de_teste.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

constexpr int espera_ms = 20000;           // a guard against a hang, not a measure of speed
constexpr std::uint16_t evento_close = 1;  // xdg_toplevel's events: configure, close, ...

bool esperar_ate(const std::function<bool()>& condicao)
{
    for (const QDeadlineTimer prazo(espera_ms); !prazo.hasExpired(); QThread::msleep(5)) {
        if (condicao()) {
            return true;
        }
    }
    return condicao();
}

intermediario_wayland* intermediario = nullptr;

}  // namespace

class TestePingDoCompositor : public QObject {
    Q_OBJECT

private slots:
    void responde_aos_pings_e_deixa_o_resto_para_depois();
    void responde_ao_ping_lido_antes_da_espera();
};

void TestePingDoCompositor::responde_aos_pings_e_deixa_o_resto_para_depois()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
    QWidget janela;
    janela.resize(200, 100);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    QTRY_VERIFY_WITH_TIMEOUT(intermediario->id_de("xdg_toplevel") != 0, espera_ms);
    registro_de_eventos registro(janela);
    janela.installEventFilter(&registro);
    janela.windowHandle()->installEventFilter(&registro);

    comando_em_espera comando;
    QVERIFY(comando.iniciar());
    // While the window waits, this thread pings it, asks it to close, and pings it again; only then
    // does the command end. A ping not answered within the guard's time ends it too, and fails below.
    std::atomic<bool> primeiro{false};
    std::atomic<bool> segundo{false};
    std::thread compositor([&] {
        intermediario->pingar(101);
        primeiro = esperar_ate([] { return intermediario->respondeu(101); });
        intermediario->enviar_evento(intermediario->id_de("xdg_toplevel"), evento_close);
        intermediario->pingar(102);
        segundo = esperar_ate([] { return intermediario->respondeu(102); });
        comando.terminar();
    });
    registro.durante = true;
    esperar_respondendo_ao_ping(&janela, comando.pid);
    registro.durante = false;
    compositor.join();

    QVERIFY2(primeiro, "the ping before the close request was not answered during the wait");
    QVERIFY2(segundo, "the ping after the close request was not answered during the wait");
    QVERIFY2(registro.recebidos.empty(), "the window handled an event during the wait");
    errno = 0;
    QCOMPARE(::waitpid(comando.pid, nullptr, WNOHANG), -1);  // already reaped
    QCOMPARE(errno, ECHILD);
    // The close request waited in its queue, and takes effect once the event loop runs again.
    QCOMPARE(registro.fechamentos, 0);
    QTRY_COMPARE_WITH_TIMEOUT(registro.fechamentos, 1, espera_ms);
    QTRY_VERIFY_WITH_TIMEOUT(!janela.isVisible(), espera_ms);
}

// A ping that comes while the window is busy just before it waits, as a click's own work keeps it, is
// read by Qt's reading thread then, and must still be answered during the wait.
void TestePingDoCompositor::responde_ao_ping_lido_antes_da_espera()
{
    QWidget janela;
    janela.resize(200, 100);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    QTest::qWait(100);  // the event loop lets Qt's reading thread read again

    comando_em_espera comando;
    QVERIFY(comando.iniciar());
    intermediario->pingar(201);
    QThread::msleep(500);  // busy: the event loop does not run
    QVERIFY2(!intermediario->respondeu(201), "the ping was answered while the event loop was held up");
    std::atomic<bool> respondido{false};
    std::thread compositor([&] {
        respondido = esperar_ate([] { return intermediario->respondeu(201); });
        comando.terminar();
    });
    esperar_respondendo_ao_ping(&janela, comando.pid);
    compositor.join();
    QVERIFY2(respondido, "the ping read just before the wait was not answered during it");
}

// The compositor and the go-between come first: the application connects to them as it starts.
int main(int argc, char* argv[])
{
    QTemporaryDir pasta_execucao;
    if (!pasta_execucao.isValid()) {
        return EXIT_FAILURE;
    }
    weston_de_teste weston;
    if (const QString erro = weston.iniciar(pasta_execucao.path()); !erro.isEmpty()) {
        qCritical("%s", qPrintable(erro));
        return EXIT_FAILURE;
    }
    intermediario_wayland local(pasta_execucao.filePath(QStringLiteral("ombrelix-teste-janela")), weston.caminho());
    if (!local.erro().isEmpty()) {
        qCritical("%s", qPrintable(local.erro()));
        return EXIT_FAILURE;
    }
    intermediario = &local;
    weston.apontar_o_qt(pasta_execucao.filePath(QStringLiteral("ombrelix-teste-janela")));
    QApplication aplicacao(argc, argv);
    TestePingDoCompositor teste;
    weston.terminar_o_teste(QTest::qExec(&teste, argc, argv));
}

#include "tst_ping_do_compositor.moc"
