// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "weston_de_teste.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int espera_ms = 20000;  // a guard against a hang, not a measure of speed
const QString nome_do_soquete = QStringLiteral("ombrelix-teste");

// weston's options for a headless run that draws with the CPU, as its --help names them: weston 10
// names the backend and the shell by their module files (headless-backend.so) and has --use-pixman,
// later versions take short names (headless) and --renderer=pixman.
QStringList opcoes_weston(const QString& ajuda, const QString& nome_do_soquete)
{
    const bool nomes_de_modulo = ajuda.contains(QStringLiteral("headless-backend.so"));
    return {nomes_de_modulo ? QStringLiteral("--backend=headless-backend.so") : QStringLiteral("--backend=headless"),
            nomes_de_modulo ? QStringLiteral("--shell=kiosk-shell.so") : QStringLiteral("--shell=kiosk"),
            ajuda.contains(QStringLiteral("--renderer=")) ? QStringLiteral("--renderer=pixman")
                                                          : QStringLiteral("--use-pixman"),
            QStringLiteral("--no-config"), QStringLiteral("--socket=") + nome_do_soquete};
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

QString weston_de_teste::iniciar(const QString& pasta_execucao)
{
    QProcess ajuda;
    ajuda.setProcessChannelMode(QProcess::MergedChannels);
    ajuda.start(QStringLiteral("weston"), {QStringLiteral("--help")});
    if (!ajuda.waitForFinished(espera_ms)) {
        return QStringLiteral("weston is needed: scripts/install-deps installs it");
    }
    const QStringList opcoes = opcoes_weston(QString::fromLocal8Bit(ajuda.readAll()), nome_do_soquete);

    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), pasta_execucao);
    processo.setProcessEnvironment(ambiente);
    processo.setProcessChannelMode(QProcess::MergedChannels);
    // weston is told to end when the test's process is gone, however it ends.
    processo.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    processo.start(QStringLiteral("weston"), opcoes);
    if (!processo.waitForStarted()) {
        return QStringLiteral("weston did not start");
    }
    soquete = QDir(pasta_execucao).filePath(nome_do_soquete);
    for (const QDeadlineTimer prazo(espera_ms); !prazo.hasExpired(); QThread::msleep(20)) {
        if (compositor_responde(soquete)) {
            return {};
        }
        if (processo.state() == QProcess::NotRunning) {
            break;
        }
    }
    processo.waitForFinished(0);
    return opcoes.join(u' ') + u'\n' + QString::fromLocal8Bit(processo.readAll());
}

weston_de_teste::~weston_de_teste()
{
    if (processo.state() != QProcess::NotRunning) {
        processo.terminate();
        processo.waitForFinished();
    }
}

void weston_de_teste::apontar_o_qt(const QString& soquete) const
{
    qputenv("XDG_RUNTIME_DIR", QFileInfo(caminho()).path().toLocal8Bit());
    qputenv("WAYLAND_DISPLAY", soquete.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "wayland");
    qunsetenv("DISPLAY");
}

void weston_de_teste::terminar_o_teste(int estado) const
{
    std::fflush(nullptr);
    std::_Exit(estado);
}
