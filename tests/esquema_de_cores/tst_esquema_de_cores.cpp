// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window in the desktop's light or dark colour scheme, as GNOME sets it: Qt's own GNOME theme,
// on a headless weston, learns the scheme from a desktop portal on a session bus of the test's own,
// which changes it as the desktop's setting changes.
#include "main.h"
#include "tinta.h"
#include "weston_de_teste.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>

namespace {

constexpr int espera_ms = 20000;  // a guard against a hang, not a measure of speed

QProcess* portal = nullptr;

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
using tinta::contraste;

bool escura(const QPalette& paleta)
{
    return paleta.color(QPalette::Window).lightness() < paleta.color(QPalette::WindowText).lightness();
}

// What the window shows agrees with its palette: the transcript's field and the window's own
// background between the rows, both drawn as the window draws itself.
void verificar_o_que_se_ve(bool escuro)
{
    QCOMPARE(escura(janela->palette()), escuro);
    const QPalette& paleta = caixa_mensagens->palette();
    const double texto = contraste(paleta.color(QPalette::Text), paleta.color(QPalette::Base));
    QVERIFY2(texto >= 7, qPrintable(QStringLiteral("contrast %1:1").arg(texto)));
    const QImage transcricao = caixa_mensagens->viewport()->grab().toImage();
    QCOMPARE(transcricao.pixelColor(transcricao.width() - 2, transcricao.height() - 2).rgb(),
             paleta.color(QPalette::Base).rgb());
    const QImage inteira = janela->grab().toImage();
    QCOMPARE(inteira.pixelColor(1, caixa_mensagens->geometry().bottom() + 4).rgb(),
             janela->palette().color(QPalette::Window).rgb());
}
#endif

}  // namespace

class TesteEsquemaDeCores : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void escura_desde_o_inicio();
    void muda_com_o_desktop_data();
    void muda_com_o_desktop();
};

void TesteEsquemaDeCores::initTestCase()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    QSKIP("Qt 6.4 reports no colour scheme");
#endif
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
    construir_janela();
    janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(janela));
}

// The portal starts with the desktop preferring dark, and its answer comes after the window is up.
void TesteEsquemaDeCores::escura_desde_o_inicio()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    QTRY_VERIFY_WITH_TIMEOUT(escura(janela->palette()), espera_ms);
    verificar_o_que_se_ve(true);
#endif
}

void TesteEsquemaDeCores::muda_com_o_desktop_data()
{
    QTest::addColumn<int>("preferencia");  // the portal's color-scheme
    QTest::addColumn<bool>("escuro");
    QTest::newRow("prefer light") << 2 << false;
    QTest::newRow("dark again") << 1 << true;
    QTest::newRow("no preference") << 0 << false;
}

void TesteEsquemaDeCores::muda_com_o_desktop()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    QFETCH(int, preferencia);
    QFETCH(bool, escuro);
    portal->write(QByteArray::number(preferencia) + '\n');
    QVERIFY(portal->waitForBytesWritten(espera_ms));
    QTRY_COMPARE_WITH_TIMEOUT(escura(janela->palette()), escuro, espera_ms);
    verificar_o_que_se_ve(escuro);
#endif
}

// The servers come first: the application asks the portal and connects to weston as it starts.
int main(int argc, char* argv[])
{
    QTemporaryDir pasta_execucao;
    if (!pasta_execucao.isValid()) {
        return EXIT_FAILURE;
    }
    QProcess barramento;
    barramento.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!barramento.waitForStarted() || !barramento.waitForReadyRead(espera_ms)) {
        qCritical("dbus-daemon is needed: scripts/install-deps installs it");
        return EXIT_FAILURE;
    }
    const QByteArray endereco = barramento.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", endereco);

    QProcess portal_escuro;
    portal_escuro.start(QStringLiteral(PORTAL_DE_TESTE), {QStringLiteral("1")});
    if (!portal_escuro.waitForReadyRead(espera_ms)) {
        qCritical("the test's portal did not start: %s", portal_escuro.readAllStandardError().constData());
        return EXIT_FAILURE;
    }
    portal = &portal_escuro;

    weston_de_teste weston;
    if (const QString erro = weston.iniciar(pasta_execucao.path()); !erro.isEmpty()) {
        qCritical("%s", qPrintable(erro));
        return EXIT_FAILURE;
    }
    weston.apontar_o_qt(weston.caminho());
    qputenv("QT_QPA_PLATFORMTHEME", "gnome");
    QApplication aplicacao(argc, argv);
    TesteEsquemaDeCores teste;
    const int estado = QTest::qExec(&teste, argc, argv);
    for (const QProcess* servidor : {&portal_escuro, &barramento}) {
        ::kill(static_cast<pid_t>(servidor->processId()), SIGTERM);
    }
    weston.terminar_o_teste(estado);
}

#include "tst_esquema_de_cores.moc"
