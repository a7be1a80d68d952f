// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program on a headless weston, as a Wayland session starts it: it picks Wayland by itself,
// announces the desktop entry's id as its app_id, and ends with status 0 when the compositor asks its
// window to close.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

constexpr int espera_ms = 20000;  // a guard against a hang, not a measure of speed
const QString soquete = QStringLiteral("ombrelix-teste");

}  // namespace

class TesteWayland : public QObject {
    Q_OBJECT

    QTemporaryDir pasta_execucao;  // XDG_RUNTIME_DIR, where weston puts its socket
    QProcess compositor;

private slots:
    void initTestCase();
    void cleanupTestCase();

    void anuncia_o_id_e_fecha_com_estado_zero();
};

void TesteWayland::initTestCase()
{
    QVERIFY(pasta_execucao.isValid());
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), pasta_execucao.path());
    compositor.setProcessEnvironment(ambiente);
    compositor.setProcessChannelMode(QProcess::MergedChannels);
    compositor.start(QStringLiteral("weston"),
                     {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--shell=kiosk-shell.so"),
                      QStringLiteral("--no-config"), QStringLiteral("--socket=") + soquete,
                      QStringLiteral("--modules=" FECHAR_JANELAS_WESTON)});
    QVERIFY2(compositor.waitForStarted(), "weston is needed: scripts/install-deps installs it");
    QByteArray registro;
    QTRY_VERIFY_WITH_TIMEOUT((registro += compositor.readAll()).contains("fechar_janelas_weston: ready") ||
                                 compositor.state() == QProcess::NotRunning,
                             espera_ms);
    QVERIFY2(compositor.state() == QProcess::Running, registro.constData());
}

void TesteWayland::cleanupTestCase()
{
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
    ambiente.insert(QStringLiteral("WAYLAND_DISPLAY"), soquete);
    ambiente.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("1"));  // the protocol, on standard error
    QProcess programa;
    programa.setProcessEnvironment(ambiente);
    programa.start(QStringLiteral(OMBRELIX_PROGRAMA), {});
    QVERIFY(programa.waitForStarted());

    // The window is up once it has drawn itself into a buffer.
    QString protocolo;
    const QRegularExpression desenhada(QStringLiteral("-> wl_surface@\\d+\\.attach\\(wl_buffer@"));
    QTRY_VERIFY_WITH_TIMEOUT((protocolo += QString::fromUtf8(programa.readAllStandardError())).contains(desenhada) ||
                                 programa.state() == QProcess::NotRunning,
                             espera_ms);
    QVERIFY2(programa.state() == QProcess::Running, qPrintable(protocolo));
    QVERIFY2(protocolo.contains(QRegularExpression(
                 QStringLiteral("-> xdg_toplevel@\\d+\\.set_app_id\\(\"org\\.ombrelix\\.Ombrelix\"\\)"))),
             qPrintable(protocolo));

    QCOMPARE(::kill(static_cast<pid_t>(compositor.processId()), SIGUSR1), 0);
    const bool terminou = programa.waitForFinished(espera_ms);
    protocolo += QString::fromUtf8(programa.readAllStandardError());
    QVERIFY2(terminou, qPrintable(protocolo.right(800)));  // the protocol's last words
    QVERIFY(protocolo.contains(QRegularExpression(QStringLiteral("\\] xdg_toplevel@\\d+\\.close\\(\\)"))));
    QCOMPARE(programa.exitStatus(), QProcess::NormalExit);
    QCOMPARE(programa.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TesteWayland)
#include "tst_wayland.moc"
