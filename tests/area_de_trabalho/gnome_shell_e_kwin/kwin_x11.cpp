// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kwin_x11.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QRect>
#include <QStandardPaths>
#include <QTest>

namespace {

constexpr int espera_ms = SessaoDeAreaDeTrabalho::espera_ms;

// KDE's global shortcuts service: KDE Frameworks 5's, on the search path, or Plasma 6's, in the system's
// libexec folder, which a Plasma session starts before KWin on X11.
QString servico_de_atalhos()
{
    QString achado = QStandardPaths::findExecutable(QStringLiteral("kglobalaccel5"));
    const QString libexec = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libexec");
    for (const QString& pasta : {libexec, QStringLiteral("/usr/libexec")}) {
        if (achado.isEmpty()) {
            achado = QStandardPaths::findExecutable(QStringLiteral("kglobalacceld"), {pasta});
        }
    }
    return achado;
}

}  // namespace

ConchaKwinX11::~ConchaKwinX11()
{
    SessaoDeAreaDeTrabalho::encerrar(atalhos);
}

QString ConchaKwinX11::abrir(double escala_pedida, bool escuro, bool& nao_iniciou)
{
    if (escala_pedida != 1 || escuro) {
        [] { QFAIL("KWin on X11 is opened at scale 1, in the light scheme"); }();
        return {};
    }
    entrar_no_plasma();
    sessao.ambiente.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    // The zoom effect on, as Plasma's desktop effects settings write it: following the caret and the focus,
    // not the pointer, and without the pointer drawn over the view; one step of it is the whole zoom.
    QFile kwinrc(QDir(sessao.ambiente.value(QStringLiteral("XDG_CONFIG_HOME"))).filePath(QStringLiteral("kwinrc")));
    if (!kwinrc.open(QIODevice::WriteOnly) || kwinrc.write(QStringLiteral("[Plugins]\nzoomEnabled=true\n\n"
                                                                          "[Effect-zoom]\nEnableFocusTracking=true\n"
                                                                          "EnableTextCaretTracking=true\n"
                                                                          "MouseTracking=3\nMousePointer=2\n"
                                                                          "ZoomFactor=%1\n")
                                                               .arg(fator)
                                                               .toUtf8()) < 0) {
        [&] { QFAIL(qPrintable(QStringLiteral("cannot write ") + kwinrc.fileName())); }();
        return {};
    }
    kwinrc.close();
    // The caret blinks as Plasma's default has it, once a second, so that the screen shows where it is.
    QFile globais(
        QDir(sessao.ambiente.value(QStringLiteral("XDG_CONFIG_HOME"))).filePath(QStringLiteral("kdeglobals")));
    if (!globais.open(QIODevice::WriteOnly) || globais.write("[KDE]\nCursorBlinkRate=1000\n") < 0) {
        [&] { QFAIL(qPrintable(QStringLiteral("cannot write ") + globais.fileName())); }();
        return {};
    }
    globais.close();

    if (sessao.iniciar_servidor_x(tela).isEmpty()) {
        return {};
    }
    const QString servico = servico_de_atalhos();
    if (servico.isEmpty()) {
        [] { QFAIL("KDE's global shortcuts service is needed: scripts/install-deps desktop installs it"); }();
        return {};
    }
    atalhos.setProcessEnvironment(sessao.ambiente);
    atalhos.setProcessChannelMode(QProcess::MergedChannels);
    atalhos.setStandardOutputFile(sessao.na_pasta(QStringLiteral("atalhos.log")));
    atalhos.start(servico, {});
    if (!atalhos.waitForStarted(espera_ms)) {
        [&] { QFAIL(qPrintable(servico + QStringLiteral(" did not start: ") + atalhos.errorString())); }();
        return {};
    }
    const QString instalado = QStandardPaths::findExecutable(QStringLiteral("kwin_x11"));
    if (instalado.isEmpty()) {
        [] { QFAIL("kwin_x11 is needed: scripts/install-deps desktop installs it"); }();
        return {};
    }
    // The zoom effect draws with OpenGL: KWin's OpenGL compositing is asked for, as a machine without a
    // GPU would otherwise leave KWin to guess.
    sessao.ambiente.insert(QStringLiteral("KWIN_COMPOSE"), QStringLiteral("O2"));
    const bool comecou = iniciar(instalado, {QStringLiteral("--replace")});
    sessao.ambiente.remove(QStringLiteral("KWIN_COMPOSE"));
    if (!comecou) {
        [&] { QFAIL(qPrintable(instalado + QStringLiteral(" did not start: ") + processo_concha.errorString())); }();
        return {};
    }
    // Ready once it composites, with the zoom effect loaded, and has its scripting object on the bus.
    if (QString motivo = esperar_inicio(
            [&] {
                const QDBusMessage ativo =
                    sessao.chamar(QStringLiteral("org.kde.KWin"), QStringLiteral("/Compositor"),
                                  QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                  {QStringLiteral("org.kde.kwin.Compositing"), QStringLiteral("active")});
                const QDBusMessage efeitos = sessao.chamar(QStringLiteral("org.kde.KWin"), QStringLiteral("/Effects"),
                                                           QStringLiteral("org.kde.kwin.Effects"),
                                                           QStringLiteral("isEffectLoaded"), {QStringLiteral("zoom")});
                const QDBusMessage objeto = sessao.chamar(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                                                          QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                          QStringLiteral("Introspect"), {});
                return ativo.arguments().value(0).value<QDBusVariant>().variant().toBool() &&
                       efeitos.arguments().value(0).toBool() &&
                       objeto.arguments().value(0).toString().contains(QStringLiteral("org.kde.kwin.Scripting"));
            },
            QStringLiteral("kwin_x11 did not composite with its zoom effect on Xvfb"), {}, nao_iniciou);
        !motivo.isEmpty()) {
        return motivo;
    }
    const QString erro = executar_script(QStringLiteral(R"(
        const colocar = (w) => {
            if (!w.caption.startsWith(%1)) return;
            w.frameGeometry = {x: %2, y: %3, width: w.frameGeometry.width, height: w.frameGeometry.height};
        };
        (workspace.windowList ? workspace.windowList() : workspace.clientList()).forEach(colocar);
        (workspace.windowAdded || workspace.clientAdded).connect(colocar);)")
                                             .arg(em_javascript(titulo))
                                             .arg(canto_da_janela.x())
                                             .arg(canto_da_janela.y()),
                                         true);
    if (!erro.isEmpty()) {
        [&] { QFAIL(qPrintable(erro)); }();
    }
    return {};
}

bool ConchaKwinX11::ampliar(bool ampliada)
{
    // The zoom effect's actions are KWin's global shortcuts "Zoom In" and "Actual Size".
    const QDBusMessage resposta =
        sessao.chamar(QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/component/kwin"),
                      QStringLiteral("org.kde.kglobalaccel.Component"), QStringLiteral("invokeShortcut"),
                      {ampliada ? QStringLiteral("view_zoom_in") : QStringLiteral("view_actual_size")});
    if (resposta.type() != QDBusMessage::ReplyMessage) {
        qWarning().noquote() << "KWin's zoom shortcut:" << resposta.errorMessage();
        return false;
    }
    return true;
}

QImage ConchaKwinX11::capturar_saida() const
{
    return capturar_da_tela_x(QRect(QPoint(0, 0), tela));
}
