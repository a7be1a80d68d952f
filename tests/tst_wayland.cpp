// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program on a headless weston, as a Wayland session starts it: it picks Wayland by itself,
// announces the desktop entry's id as its app_id, and ends with status 0 when its window is asked to
// close, as a compositor's close button asks it, with xdg_toplevel.close.
//
// A headless weston has no pointer to click a close button with, and no way to ask for a close that
// every version shares: its modules are built against one version's libweston. So the program talks to
// weston through a go-between of the test's own, which sends it that event between two of weston's
// messages. It needs of weston only the Wayland wire format, the same in every version.
#include "intermediario_wayland.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr int espera_ms = 20000;  // a guard against a hang, not a measure of speed
const QString soquete_weston = QStringLiteral("ombrelix-teste");
const QString soquete_programa = QStringLiteral("ombrelix-teste-programa");
constexpr std::uint16_t evento_close = 1;  // xdg_toplevel's events: configure, close, ...

// weston's options for a headless run that draws with the CPU, as its --help names them: weston 10
// names the backend and the shell by their module files (headless-backend.so) and has --use-pixman,
// later versions take short names (headless) and --renderer=pixman.
QStringList opcoes_weston(const QString& ajuda)
{
    const bool nomes_de_modulo = ajuda.contains(QStringLiteral("headless-backend.so"));
    return {nomes_de_modulo ? QStringLiteral("--backend=headless-backend.so") : QStringLiteral("--backend=headless"),
            nomes_de_modulo ? QStringLiteral("--shell=kiosk-shell.so") : QStringLiteral("--shell=kiosk"),
            ajuda.contains(QStringLiteral("--renderer=")) ? QStringLiteral("--renderer=pixman")
                                                          : QStringLiteral("--use-pixman"),
            QStringLiteral("--no-config"), QStringLiteral("--socket=") + soquete_weston};
}

// True once the compositor at `caminho` answers a wl_display.sync: then it is up and running its
// event loop, with its shell loaded.
bool compositor_responde(const QString& caminho)
{
    const QByteArray caminho_local = caminho.toLocal8Bit();
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(caminho_local.size()) >= sizeof endereco.sun_path) {
        return false;
    }
    std::memcpy(endereco.sun_path, caminho_local.constData(), caminho_local.size() + 1);
    const int soquete = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (soquete < 0) {
        return false;
    }
    // A compositor that takes the connection and never answers fails the test, not hangs it.
    const timeval guarda{espera_ms / 1000, 0};
    ::setsockopt(soquete, SOL_SOCKET, SO_RCVTIMEO, &guarda, sizeof guarda);
    // wl_display (object 1), request 0 (sync), of 12 bytes, with the new wl_callback's id 2.
    const std::array<std::uint32_t, 3> sync = {1, (12U << 16) | 0U, 2};
    bool respondeu = false;
    if (::connect(soquete, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) == 0 &&
        ::write(soquete, sync.data(), sizeof sync) == static_cast<ssize_t>(sizeof sync)) {
        // The first event is wl_callback 2's done (event 0), of 12 bytes, with a serial.
        std::array<std::uint32_t, 3> resposta{};
        respondeu =
            ::recv(soquete, resposta.data(), sizeof resposta, MSG_WAITALL) == static_cast<ssize_t>(sizeof resposta) &&
            resposta[0] == 2 && resposta[1] == ((12U << 16) | 0U);
    }
    ::close(soquete);
    return respondeu;
}

}  // namespace

class TesteWayland : public QObject {
    Q_OBJECT

    QTemporaryDir pasta_execucao;  // XDG_RUNTIME_DIR, where weston and the go-between put their sockets
    QProcess compositor;
    std::unique_ptr<intermediario_wayland> intermediario;

private slots:
    void initTestCase();
    void cleanupTestCase();

    void anuncia_o_id_e_fecha_com_estado_zero();
};

void TesteWayland::initTestCase()
{
    QVERIFY(pasta_execucao.isValid());
    QProcess ajuda;
    ajuda.setProcessChannelMode(QProcess::MergedChannels);
    ajuda.start(QStringLiteral("weston"), {QStringLiteral("--help")});
    QVERIFY2(ajuda.waitForFinished(espera_ms), "weston is needed: scripts/install-deps installs it");
    const QStringList opcoes = opcoes_weston(QString::fromLocal8Bit(ajuda.readAll()));

    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), pasta_execucao.path());
    compositor.setProcessEnvironment(ambiente);
    compositor.setProcessChannelMode(QProcess::MergedChannels);
    compositor.start(QStringLiteral("weston"), opcoes);
    QVERIFY(compositor.waitForStarted());
    const QString caminho_weston = pasta_execucao.filePath(soquete_weston);
    QTRY_VERIFY_WITH_TIMEOUT(compositor_responde(caminho_weston) || compositor.state() == QProcess::NotRunning,
                             espera_ms);
    QVERIFY2(compositor.state() == QProcess::Running,
             qPrintable(opcoes.join(u' ') + u'\n' + QString::fromLocal8Bit(compositor.readAll())));

    intermediario = std::make_unique<intermediario_wayland>(pasta_execucao.filePath(soquete_programa), caminho_weston);
    QVERIFY2(intermediario->erro().isEmpty(), qPrintable(intermediario->erro()));
}

void TesteWayland::cleanupTestCase()
{
    intermediario.reset();
    compositor.terminate();
    compositor.waitForFinished();
}

void TesteWayland::anuncia_o_id_e_fecha_com_estado_zero()
{
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.remove(QStringLiteral("DISPLAY"));
    ambiente.remove(QStringLiteral("QT_QPA_PLATFORM"));
    ambiente.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), pasta_execucao.path());
    ambiente.insert(QStringLiteral("WAYLAND_DISPLAY"), soquete_programa);
    ambiente.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("1"));  // the protocol, on standard error
    QProcess programa;
    programa.setProcessEnvironment(ambiente);
    programa.start(QStringLiteral(OMBRELIX_PROGRAMA), {});
    QVERIFY(programa.waitForStarted());

    // The window is up once it has drawn itself into a buffer. libwayland writes a request after "-> "
    // and an event after the time (and, since 1.23, the queue's name); an object is interface@id, or
    // interface#id since 1.23.
    QString protocolo;
    const QRegularExpression desenhada(QStringLiteral("-> wl_surface[@#]\\d+\\.attach\\(wl_buffer[@#]"));
    const auto desenhou = [&] {
        protocolo += QString::fromUtf8(programa.readAllStandardError());
        return protocolo.contains(desenhada);
    };
    QTRY_VERIFY_WITH_TIMEOUT(desenhou() || programa.state() == QProcess::NotRunning, espera_ms);
    QVERIFY2(programa.state() == QProcess::Running, qPrintable(protocolo));
    const QRegularExpressionMatch id_anunciado =
        QRegularExpression(QStringLiteral("-> xdg_toplevel[@#](\\d+)\\.set_app_id\\(\"org\\.ombrelix\\.Ombrelix\"\\)"))
            .match(protocolo);
    QVERIFY2(id_anunciado.hasMatch(), qPrintable(protocolo));

    intermediario->enviar_evento(id_anunciado.captured(1).toUInt(), evento_close);
    const bool terminou = programa.waitForFinished(espera_ms);
    protocolo += QString::fromUtf8(programa.readAllStandardError());
    QVERIFY2(terminou, qPrintable(protocolo.right(800)));  // the protocol's last words
    QVERIFY(protocolo.contains(QRegularExpression(QStringLiteral("[\\]}] xdg_toplevel[@#]") + id_anunciado.captured(1) +
                                                  QStringLiteral("\\.close\\(\\)"))));
    QCOMPARE(programa.exitStatus(), QProcess::NormalExit);
    QCOMPARE(programa.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TesteWayland)
#include "tst_wayland.moc"
