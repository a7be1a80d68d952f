// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kwin.h"

#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QStandardPaths>
#include <QTest>
#include <QtMath>

#include <cmath>
#include <memory>

// After Qt's headers: Xlib defines macros, such as Bool and Status, that Qt's own names would meet.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int espera_ms = SessaoDeAreaDeTrabalho::espera_ms;

// The logical size of KWin's screen, at every scale: room for the window at 2.
const QSize tela_logica(1280, 800);

// KWin's outputs, in a script of its own, as a list of their names and scales. KWin 5.27 gives its
// scripts no outputs, only their number; its support information names each, with its scale.
const QString telas_kwin = QStringLiteral(R"((workspace.screens
    ? workspace.screens.map((o) => ({nome: o.name, escala: o.devicePixelRatio}))
    : (() => {
        const telas = [], saidas = /^Screen \d+:\n-+\nName: (.*)$[^]*?^Scale: (.*)$/gm;
        const informacao = workspace.supportInformation();
        for (let m = saidas.exec(informacao); m; m = saidas.exec(informacao)) telas.push({nome: m[1], escala: Number(m[2])});
        return telas;
    })()))");

}  // namespace

QString ConchaKwin::abrir(double escala_pedida, bool escuro, bool& nao_iniciou)
{
    escala = escala_pedida;
    entrar_no_plasma();
    if (escuro) {
        // Plasma's own dark colour scheme, put in place as its settings put a chosen scheme.
        QFile esquema(QStringLiteral("/usr/share/color-schemes/BreezeDark.colors"));
        QFile globais(sessao.na_pasta(QStringLiteral("config")) + QStringLiteral("/kdeglobals"));
        if (!esquema.open(QIODevice::ReadOnly) || !globais.open(QIODevice::WriteOnly) ||
            globais.write(esquema.readAll() + "\n[General]\nColorScheme=BreezeDark\n") < 0) {
            [] { QFAIL("Plasma's dark colour scheme is needed: scripts/install-deps desktop installs it"); }();
            return {};
        }
    }

    // KWin nested on an X server whose screen its output fills, in the screen's pixels at the scale:
    // drawn there, and so seen by the X server, and worked through it with a person's keys and pointer.
    // Its virtual output, drawn with no GPU, offers no screenshot.
    const QSize tela = tela_logica * escala_pedida;
    const QString tela_x = sessao.iniciar_servidor_x(tela);  // DISPLAY for xdotool; the program is given none
    if (tela_x.isEmpty()) {
        return {};
    }

    const QString soquete = QStringLiteral("ombrelix-kwin");
    const QStringList argumentos{QStringLiteral("--x11-display"),   tela_x,
                                 QStringLiteral("--width"),         QString::number(tela.width()),
                                 QStringLiteral("--height"),        QString::number(tela.height()),
                                 QStringLiteral("--socket"),        soquete,
                                 QStringLiteral("--no-lockscreen"), QStringLiteral("--no-global-shortcuts")};
    const QString instalado = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
    if (instalado.isEmpty()) {
        [] { QFAIL("KWin is needed: scripts/install-deps desktop installs it"); }();
        return {};
    }
    if (!iniciar(instalado, argumentos)) {
        // Debian 12's kwin_wayland carries the file capability cap_sys_resource, which a system whose
        // bounding set lacks it, as some containers', refuses to run. A copy carries no file capability,
        // and KWin needs none nested on an X server. The installed one is tried first, as a session
        // starts it, so that a system that runs it is tested with it.
        const QString copia = sessao.pasta.filePath(QStringLiteral("kwin/kwin_wayland"));
        const QString falha = instalado + QStringLiteral(" did not start: ") + processo_concha.errorString();
        if (processo_concha.error() != QProcess::FailedToStart) {
            [&] { QFAIL(qPrintable(falha)); }();
            return {};
        }
        if (!QFile::exists(copia) && !(sessao.pasta.mkpath(QStringLiteral("kwin")) && QFile::copy(instalado, copia))) {
            [&] { QFAIL(qPrintable(falha + QStringLiteral(", and cannot be copied to ") + copia)); }();
            return {};
        }
        if (!iniciar(copia, argumentos)) {
            [&] {
                QFAIL(qPrintable(falha + QStringLiteral(", nor its copy ") + copia + QStringLiteral(": ") +
                                 processo_concha.errorString()));
            }();
            return {};
        }
    }
    // KWin 5.27 takes its name on the bus some time before it puts its scripting object there.
    if (QString motivo = esperar_inicio(
            [&] {
                const QDBusMessage objeto = sessao.chamar(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                                                          QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                          QStringLiteral("Introspect"), {});
                return objeto.arguments().value(0).toString().contains(QStringLiteral("org.kde.kwin.Scripting"));
            },
            QStringLiteral("KWin did not start on Xvfb"), soquete, nao_iniciou);
        !motivo.isEmpty()) {
        return motivo;
    }

    // Prints each caption the window is given, from the first, and moves it into the screen's corner,
    // whole in sight at every scale.
    const QString erro = executar_script(QStringLiteral(R"(
        const seguir = (w) => {
            if (!w.caption.startsWith(%1)) return;
            print("ombrelix-legenda " + JSON.stringify(w.caption));
            w.captionChanged.connect(() => print("ombrelix-legenda " + JSON.stringify(w.caption)));
            w.frameGeometry = {x: 20, y: 20, width: w.frameGeometry.width, height: w.frameGeometry.height};
        };
        (workspace.windowList ? workspace.windowList() : workspace.clientList()).forEach(seguir);
        (workspace.windowAdded || workspace.clientAdded).connect(seguir);
        for (const o of %2) print("ombrelix-tela " + JSON.stringify(o));)")
                                             .arg(em_javascript(titulo), telas_kwin),
                                         true);
    if (!erro.isEmpty()) {
        [&] { QFAIL(qPrintable(erro)); }();
        return {};
    }
    if (escala_pedida == 1) {
        return {};
    }

    // KWin's --scale makes its nested output larger, not scaled: the scale is set as Plasma's display
    // settings set it, through KWin's output management, and read back from KWin.
    QList<QJsonValue> telas;
    if (!QTest::qWaitFor([&] { return !(telas = impresso(QStringLiteral("ombrelix-tela"))).isEmpty(); })) {
        [] { QFAIL("KWin's script printed no output"); }();
        return {};
    }
    const QString saida = telas.first()[QStringLiteral("nome")].toString();
    QProcessEnvironment ambiente_doutor = sessao.ambiente;
    ambiente_doutor.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    QProcess doutor;
    doutor.setProcessEnvironment(ambiente_doutor);
    doutor.setProcessChannelMode(QProcess::MergedChannels);
    doutor.start(QStringLiteral("kscreen-doctor"),
                 {QStringLiteral("output.%1.scale.%2").arg(saida).arg(escala_pedida)});
    if (!doutor.waitForFinished(espera_ms) || doutor.exitCode() != 0) {
        return QStringLiteral("kscreen-doctor could not set KWin's output %1 to scale %2: %3")
            .arg(saida)
            .arg(escala_pedida)
            .arg(QString::fromUtf8(doutor.readAll()));
    }
    static int leituras = 0;
    const QString marca = QStringLiteral("ombrelix-escala-%1").arg(++leituras);
    double lida = 0;
    const bool tomou = QTest::qWaitFor(
        [&] {
            if (!executar_script(QStringLiteral("print('%1 ' + (%2)[0].escala)").arg(marca, telas_kwin)).isEmpty()) {
                return false;
            }
            QTest::qWait(200);
            const QList<QJsonValue> escalas = impresso(marca);
            lida = escalas.isEmpty() ? 0 : escalas.last().toDouble();
            return std::abs(lida - escala_pedida) < 0.001;
        },
        espera_ms / 4);
    if (!tomou) {
        return QStringLiteral("KWin's output %1 took scale %2 for %3").arg(saida).arg(lida).arg(escala_pedida);
    }
    return {};
}
void ConchaKwin::entrar_no_plasma()
{
    sessao.ambiente.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    sessao.ambiente.insert(QStringLiteral("XDG_SESSION_DESKTOP"), QStringLiteral("KDE"));
    sessao.ambiente.insert(QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("true"));
    sessao.ambiente.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("6"));
    // What KWin's scripts print reaches its log.
    sessao.ambiente.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kwin_scripting.debug=true"));
}

QString ConchaKwin::executar_script(const QString& codigo, bool manter)
{
    static int scripts = 0;
    const QString nome = QStringLiteral("ombrelix-%1").arg(++scripts);
    const QString arquivo = sessao.na_pasta(nome + QStringLiteral(".js"));
    QFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly) || saida.write(codigo.toUtf8()) < 0) {
        return QStringLiteral("cannot write ") + arquivo;
    }
    saida.close();
    const QDBusMessage carregado =
        sessao.chamar(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                      QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("loadScript"), {arquivo, nome});
    if (carregado.type() != QDBusMessage::ReplyMessage || carregado.arguments().value(0).toInt() < 0) {
        return QStringLiteral("KWin did not load the script: ") + carregado.errorMessage();
    }
    // The script's object is /Scripting/ScriptN in KWin 6, and /N in KWin 5.27.
    const int numero = carregado.arguments().value(0).toInt();
    QDBusMessage rodou;
    for (const QString& caminho :
         {QStringLiteral("/Scripting/Script%1").arg(numero), QStringLiteral("/%1").arg(numero)}) {
        rodou = sessao.chamar(QStringLiteral("org.kde.KWin"), caminho, QStringLiteral("org.kde.kwin.Script"),
                              QStringLiteral("run"), {});
        if (rodou.errorName() != QStringLiteral("org.freedesktop.DBus.Error.UnknownObject")) {
            break;
        }
    }
    if (rodou.type() != QDBusMessage::ReplyMessage) {
        return QStringLiteral("KWin did not run the script: ") + rodou.errorMessage();
    }
    if (!manter) {
        sessao.chamar(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                      QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("unloadScript"), {nome});
    }
    return {};
}

// What KWin's scripts have printed after `marca`, one JSON value a line.
QList<QJsonValue> ConchaKwin::impresso(const QString& marca) const
{
    QFile arquivo(registro_concha);
    QList<QJsonValue> valores;
    if (!arquivo.open(QIODevice::ReadOnly)) {
        return valores;
    }
    const QString prefixo_linha = QStringLiteral("js: ") + marca + u' ';
    for (const QString& linha : QString::fromUtf8(arquivo.readAll()).split(u'\n')) {
        if (linha.startsWith(prefixo_linha)) {
            valores.append(json(linha.mid(prefixo_linha.size())));
        }
    }
    return valores;
}

// The program's window as KWin has it, from a script that prints it once.
QJsonObject ConchaKwin::janela()
{
    static int consultas = 0;
    const QString marca = QStringLiteral("ombrelix-consulta-%1").arg(++consultas);
    const QString erro = executar_script(QStringLiteral(R"(
        for (const w of (workspace.windowList ? workspace.windowList() : workspace.clientList())) {
            if (w.caption.startsWith(%1)) {
                const g = w.frameGeometry;
                print("%2 " + JSON.stringify({titulo: w.caption, arquivo: w.desktopFileName, icone: String(w.icon),
                    x: g.x, y: g.y, largura: g.width, altura: g.height, ativa: w.active}));
            }
        })")
                                             .arg(em_javascript(titulo), marca));
    if (!erro.isEmpty()) {
        qWarning().noquote() << erro;
        return {};
    }
    QJsonObject achada;
    const bool respondeu = QTest::qWaitFor([&] {
        const QList<QJsonValue> valores = impresso(marca);
        achada = valores.isEmpty() ? QJsonObject() : valores.last().toObject();
        return !valores.isEmpty();
    });
    return respondeu ? achada : QJsonObject();
}

void ConchaKwin::teclar(const QStringList& teclas, const QString& texto)
{
    if (!teclas.isEmpty()) {
        const QString erro = sessao.xdotool(
            QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")} + teclas);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
    }
    if (!texto.isEmpty()) {
        const QString erro =
            sessao.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), texto});
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
    }
}

void ConchaKwin::apontar(int x, int y)
{
    const QString erro = sessao.xdotool(
        {QStringLiteral("mousemove"), QString::number(qRound(x * escala)), QString::number(qRound(y * escala))});
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
}

void ConchaKwin::pedir_fechamento()
{
    const QString erro = executar_script(QStringLiteral(R"(
        for (const w of (workspace.windowList ? workspace.windowList() : workspace.clientList())) {
            if (w.caption.startsWith(%1)) {
                if ('activeWindow' in workspace) workspace.activeWindow = w; else workspace.activeClient = w;
                w.closeWindow();
            }
        })")
                                             .arg(em_javascript(titulo)));
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
}

QString ConchaKwin::sem_resposta()
{
    for (const QJsonValue& legenda : impresso(QStringLiteral("ombrelix-legenda"))) {
        if (legenda.toString().contains(QStringLiteral("Not Responding"))) {
            return QStringLiteral("the caption ") + legenda.toString();
        }
    }
    return {};
}

QImage ConchaKwin::capturar()
{
    const QJsonObject w = janela();
    const QRect quadro(qFloor(w[QStringLiteral("x")].toDouble() * escala),
                       qFloor(w[QStringLiteral("y")].toDouble() * escala),
                       qCeil(w[QStringLiteral("largura")].toDouble() * escala),
                       qCeil(w[QStringLiteral("altura")].toDouble() * escala));
    return capturar_da_tela_x(quadro);
}

QImage ConchaKwin::capturar_da_tela_x(const QRect& quadro) const
{
    if (quadro.isEmpty()) {
        return {};
    }
    Display* const conexao_x = sessao.conexao_x.get();
    const std::unique_ptr<XImage, void (*)(XImage*)> imagem_x(
        XGetImage(conexao_x, DefaultRootWindow(conexao_x), quadro.x(), quadro.y(),
                  static_cast<unsigned>(quadro.width()), static_cast<unsigned>(quadro.height()), AllPlanes, ZPixmap),
        [](XImage* imagem) { XDestroyImage(imagem); });
    if (!imagem_x) {
        return {};
    }
    QImage imagem(quadro.size(), QImage::Format_RGB32);
    for (int y = 0; y < quadro.height(); ++y) {
        auto* linha = reinterpret_cast<QRgb*>(imagem.scanLine(y));
        for (int x = 0; x < quadro.width(); ++x) {
            linha[x] = 0xff000000U | static_cast<QRgb>(XGetPixel(imagem_x.get(), x, y));
        }
    }
    return imagem;
}

QImage ConchaKwin::capturar_tela()
{
    return capturar();
}
