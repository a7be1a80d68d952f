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
#include "weston_de_teste.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <memory>

namespace {

constexpr int espera_ms = 20000;  // a guard against a hang, not a measure of speed
const QString soquete_programa = QStringLiteral("ombrelix-teste-programa");
constexpr std::uint16_t evento_close = 1;  // xdg_toplevel's events: configure, close, ...

}  // namespace

class TesteWayland : public QObject {
    Q_OBJECT

    QTemporaryDir pasta_execucao;  // XDG_RUNTIME_DIR, where weston and the go-between put their sockets
    weston_de_teste compositor;
    std::unique_ptr<intermediario_wayland> intermediario;

private slots:
    void initTestCase();
    void cleanupTestCase();

    void anuncia_o_id_e_fecha_com_estado_zero();
};

void TesteWayland::initTestCase()
{
    QVERIFY(pasta_execucao.isValid());
    const QString erro = compositor.iniciar(pasta_execucao.path());
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    intermediario =
        std::make_unique<intermediario_wayland>(pasta_execucao.filePath(soquete_programa), compositor.caminho());
    QVERIFY2(intermediario->erro().isEmpty(), qPrintable(intermediario->erro()));
}

void TesteWayland::cleanupTestCase()
{
    intermediario.reset();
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
