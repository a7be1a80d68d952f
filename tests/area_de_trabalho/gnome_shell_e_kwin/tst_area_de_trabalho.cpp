// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program under the shells of the desktops people log into: GNOME Shell, headless, and KWin,
// nested on an X server, each on a session bus, home and settings of the test's own, with the program,
// its desktop entry and its icons installed into a folder of the test's own that the shells are pointed
// at. What the shells know of the window is asked of them (GNOME Shell's Eval, open under --unsafe-mode;
// KWin's scripts), what they show is read from screenshots (GNOME Shell's own; the X server's image of
// KWin's output), and a person's keys and pointer are the shells' own virtual devices or, for KWin,
// input on its X window.
#include "fala_gravada.h"
#include "sessao_de_teste.h"
#include "tinta.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>

// After Qt's headers: Xlib defines macros, such as Bool and Status, that Qt's own names would meet.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int espera_ms = 60000;  // a guard against a hang, not a measure of speed
// Longer than GNOME's check-alive-timeout (5 s) twice over, as the default reply nearly is.
constexpr int segundos_fala = 12;
// Exchanges of one line each after the greeting's two rows and its empty line: more rows than the
// message area's 20.
constexpr int trocas = 10;
constexpr int linhas_visiveis = 20;

const QString titulo = QStringLiteral("Quorvel AI - Kestrune");
const QString id = QStringLiteral("org.ombrelix.Ombrelix");
const QString pergunta = QStringLiteral("How are you?");  // answered with one short line
// The logical size of KWin's screen, at every scale: room for the window at 2.
const QSize tela_logica(1280, 800);

const QString gnome = QStringLiteral("GNOME Shell");
const QString kwin = QStringLiteral("KWin");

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

using tinta::contraste;
using tinta::descrever;
using tinta::Faixa;
using tinta::luminancia;

// Ink is what differs from the field by more than the faintest edge of a glyph's smoothing.
bool tinta(QRgb pixel, QRgb fundo)
{
    return std::max({std::abs(qRed(pixel) - qRed(fundo)), std::abs(qGreen(pixel) - qGreen(fundo)),
                     std::abs(qBlue(pixel) - qBlue(fundo))}) > 48;
}

// A band of rows with ink in it, across the message area: one row of text on the screen.
// What a screenshot of the window shows of its message area: the field (the largest area of one
// colour in the window), the bands of ink in it, the window's own colour around it, and the strongest
// contrast of the ink with the field.
struct Medida {
    QRect area;
    QRgb fundo = 0;
    QRgb cor_janela = 0;
    QList<Faixa> faixas;
    double contraste_texto = 0;
};

// The longest run of indexes from 0 to `fim` for which `sim` holds.
template <typename F>
std::pair<int, int> maior_sequencia(int fim, F sim)
{
    std::pair<int, int> melhor{0, -1};
    int inicio = -1;
    for (int i = 0; i <= fim; ++i) {
        if (i < fim && sim(i)) {
            inicio = inicio < 0 ? i : inicio;
        } else if (inicio >= 0) {
            if (i - 1 - inicio > melhor.second - melhor.first) {
                melhor = {inicio, i - 1};
            }
            inicio = -1;
        }
    }
    return melhor;
}

Medida medir(const QImage& imagem)
{
    const QImage quadro = imagem.convertToFormat(QImage::Format_ARGB32);
    Medida medida;
    QHash<QRgb, int> contagem;
    for (int y = 0; y < quadro.height(); ++y) {
        const auto* linha = reinterpret_cast<const QRgb*>(quadro.constScanLine(y));
        for (int x = 0; x < quadro.width(); ++x) {
            if (qAlpha(linha[x]) == 255) {
                ++contagem[linha[x]];
            }
        }
    }
    if (contagem.isEmpty()) {
        return medida;
    }
    medida.fundo = std::max_element(contagem.cbegin(), contagem.cend()).key();
    const auto fundo_em = [&](int x, int y) { return quadro.pixel(x, y) == medida.fundo; };

    // The field's columns are mostly field even where text crosses them. Its rows are those of the field
    // down its right margin, where no text reaches; the entry field below, of the same colour, is shorter.
    const auto [esquerda, direita] = maior_sequencia(quadro.width(), [&](int x) {
        int n = 0;
        for (int y = 0; y < quadro.height(); ++y) {
            n += fundo_em(x, y) ? 1 : 0;
        }
        return n * 10 >= quadro.height() * 3;
    });
    if (direita < 1) {
        return medida;
    }
    const auto [topo, base] =
        maior_sequencia(quadro.height(), [&, direita = direita](int y) { return fundo_em(direita - 1, y); });
    medida.area = QRect(QPoint(esquerda, topo), QPoint(direita, base));
    if (medida.area.height() < 2 || medida.area.width() < 2) {
        return medida;
    }

    int inicio = -1;
    for (int y = medida.area.top(); y <= medida.area.bottom() + 1; ++y) {
        bool com_tinta = false;
        for (int x = medida.area.left(); y <= medida.area.bottom() && x <= medida.area.right(); ++x) {
            const QRgb pixel = quadro.pixel(x, y);
            if (tinta(pixel, medida.fundo)) {
                com_tinta = true;
                medida.contraste_texto = std::max(medida.contraste_texto, contraste(pixel, medida.fundo));
            }
        }
        if (com_tinta && inicio < 0) {
            inicio = y;
        } else if (!com_tinta && inicio >= 0) {
            medida.faixas.append(Faixa{inicio, y - inicio});
            inicio = -1;
        }
    }

    // The window's own colour: the commonest one in the rows just below the field, before the entry row.
    QHash<QRgb, int> abaixo;
    for (int y = medida.area.bottom() + 2; y < std::min(quadro.height(), medida.area.bottom() + 6); ++y) {
        for (int x = medida.area.left(); x <= medida.area.right(); ++x) {
            if (qAlpha(quadro.pixel(x, y)) == 255) {
                ++abaixo[quadro.pixel(x, y)];
            }
        }
    }
    if (!abaixo.isEmpty()) {
        medida.cor_janela = std::max_element(abaixo.cbegin(), abaixo.cend()).key();
    }
    return medida;
}

// A text as a JavaScript string literal.
QString em_javascript(const QString& texto)
{
    const QByteArray lista = QJsonDocument(QJsonArray{texto}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(lista.mid(1, lista.size() - 2));
}

// The first JSON value of a text that holds one, a bare one included.
QJsonValue json(const QString& texto)
{
    return QJsonDocument::fromJson(QByteArray("[") + texto.toUtf8() + QByteArray("]")).array().at(0);
}

}  // namespace

class TesteAreaDeTrabalho : public QObject {
    Q_OBJECT

    QDir pasta;  // the installed program, and the screenshots and logs of the last run, kept after it
    QString prefixo;
    std::unique_ptr<QTemporaryDir> pasta_execucao;  // XDG_RUNTIME_DIR, afresh for each row
    QProcessEnvironment ambiente;
    QString concha;  // the shell of the row under way
    double escala = 1;
    int rodada = 0;
    bool concha_nao_iniciou = false;  // the last session's shell exited or hung at its start
    QString nome_conexao;
    QString registro_concha;
    QString registro_fala;

    QProcess servidor_x;
    std::unique_ptr<Display, int (*)(Display*)> conexao_x{nullptr, XCloseDisplay};
    QProcess barramento;
    QProcess barramento_sistema;
    QProcess processo_concha;
    QProcess programa;

    QString na_pasta(const QString& nome) const
    {
        return pasta.filePath(QStringLiteral("%1-%2").arg(rodada).arg(nome));
    }

    bool iniciar(QProcess& processo, const QString& comando, const QStringList& argumentos,
                 const QString& registro) const
    {
        processo.setProcessEnvironment(ambiente);
        processo.setProcessChannelMode(QProcess::MergedChannels);
        processo.setStandardOutputFile(registro, QIODevice::Append);
        processo.start(comando, argumentos);
        return processo.waitForStarted(espera_ms);
    }

    static void encerrar(QProcess& processo) { encerrar_processo(processo, espera_ms / 4); }

    // Runs a command to its end, with the row's environment; empty unless it failed.
    QString executar(const QString& comando, const QStringList& argumentos, QString* saida = nullptr) const
    {
        QProcess processo;
        processo.setProcessEnvironment(ambiente);
        processo.start(comando, argumentos);
        if (!processo.waitForFinished(espera_ms) || processo.exitStatus() != QProcess::NormalExit ||
            processo.exitCode() != 0) {
            return comando + u' ' + argumentos.join(u' ') + QStringLiteral(" failed: ") +
                   QString::fromUtf8(processo.readAllStandardError());
        }
        if (saida != nullptr) {
            *saida = QString::fromUtf8(processo.readAllStandardOutput()).trimmed();
        }
        return {};
    }

    QDBusConnection sessao() const { return QDBusConnection(nome_conexao); }

    QDBusMessage chamar(const QString& servico, const QString& caminho, const QString& interface, const QString& metodo,
                        const QVariantList& argumentos) const
    {
        QDBusMessage mensagem = QDBusMessage::createMethodCall(servico, caminho, interface, metodo);
        mensagem.setArguments(argumentos);
        return sessao().call(mensagem, QDBus::Block, espera_ms);
    }

    // GNOME Shell's answer to a piece of its own JavaScript, as JSON; `erro` is set when it threw.
    QJsonValue avaliar(const QString& codigo, QString* erro = nullptr) const
    {
        const QDBusMessage resposta = chamar(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                                             QStringLiteral("org.gnome.Shell"), QStringLiteral("Eval"), {codigo});
        const QVariantList valores = resposta.arguments();
        if (resposta.type() != QDBusMessage::ReplyMessage || valores.size() != 2 || !valores[0].toBool()) {
            if (erro != nullptr) {
                *erro = resposta.errorMessage() + (valores.size() == 2 ? valores[1].toString() : QString());
            }
            return QJsonValue::Undefined;
        }
        return json(valores[1].toString());
    }

    // Runs a KWin script once; what it prints goes to KWin's log, prefixed with "js: ".
    QString executar_script(const QString& codigo, bool manter = false)
    {
        static int scripts = 0;
        const QString nome = QStringLiteral("ombrelix-%1").arg(++scripts);
        const QString arquivo = na_pasta(nome + QStringLiteral(".js"));
        QFile saida(arquivo);
        if (!saida.open(QIODevice::WriteOnly) || saida.write(codigo.toUtf8()) < 0) {
            return QStringLiteral("cannot write ") + arquivo;
        }
        saida.close();
        const QDBusMessage carregado =
            chamar(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                   QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("loadScript"), {arquivo, nome});
        if (carregado.type() != QDBusMessage::ReplyMessage || carregado.arguments().value(0).toInt() < 0) {
            return QStringLiteral("KWin did not load the script: ") + carregado.errorMessage();
        }
        // The script's object is /Scripting/ScriptN in KWin 6, and /N in KWin 5.27.
        const int numero = carregado.arguments().value(0).toInt();
        QDBusMessage rodou;
        for (const QString& caminho :
             {QStringLiteral("/Scripting/Script%1").arg(numero), QStringLiteral("/%1").arg(numero)}) {
            rodou = chamar(QStringLiteral("org.kde.KWin"), caminho, QStringLiteral("org.kde.kwin.Script"),
                           QStringLiteral("run"), {});
            if (rodou.errorName() != QStringLiteral("org.freedesktop.DBus.Error.UnknownObject")) {
                break;
            }
        }
        if (rodou.type() != QDBusMessage::ReplyMessage) {
            return QStringLiteral("KWin did not run the script: ") + rodou.errorMessage();
        }
        if (!manter) {
            chamar(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                   QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("unloadScript"), {nome});
        }
        return {};
    }

    // What KWin's scripts have printed after `marca`, one JSON value a line.
    QList<QJsonValue> impresso(const QString& marca) const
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
    QJsonObject janela_kwin()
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

    // The program's window as GNOME Shell has it, with the app its window tracker gives it.
    QJsonObject janela_gnome() const
    {
        return avaliar(QStringLiteral(R"((() => {
            const {Shell, St} = imports.gi;
            const w = global.display.list_all_windows().find(w => w.get_title() === %1);
            if (!w) return null;
            const app = Shell.WindowTracker.get_default().get_window_app(w);
            const icone = app ? app.get_icon() : null;
            // GNOME Shell 43 has no icon theme of its own to ask.
            const arquivo = icone && St.IconTheme ? St.IconTheme.new().lookup_by_gicon(icone, 48, 0) : null;
            const r = w.get_frame_rect();
            return {app: app ? app.get_id() : '', nome: app ? app.get_name() : '',
                    icone: icone ? icone.to_string() : '', busca_icone: !!St.IconTheme,
                    arquivo_icone: arquivo ? arquivo.get_filename() : '',
                    cliente: w.get_client_type(), ativa: w.has_focus(),
                    x: r.x, y: r.y, largura: r.width, altura: r.height};
        })())")
                           .arg(em_javascript(titulo)))
            .toObject();
    }

    QJsonObject janela() { return concha == gnome ? janela_gnome() : janela_kwin(); }

    QString xdotool(const QStringList& argumentos) const { return executar(QStringLiteral("xdotool"), argumentos); }

    // Presses the keys, by their X names (Tab, space), then types the text, into the active window.
    void teclar(const QStringList& teclas, const QString& texto = {}) const
    {
        if (concha == gnome) {
            const QString nomes =
                QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(teclas)).toJson(QJsonDocument::Compact));
            QString erro;
            avaliar(QStringLiteral("global._ombrelix_teclar(%1, %2)").arg(nomes, em_javascript(texto)), &erro);
            QVERIFY2(erro.isEmpty(), qPrintable(erro));
            return;
        }
        if (!teclas.isEmpty()) {
            const QString erro =
                xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")} + teclas);
            QVERIFY2(erro.isEmpty(), qPrintable(erro));
        }
        if (!texto.isEmpty()) {
            const QString erro =
                xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), texto});
            QVERIFY2(erro.isEmpty(), qPrintable(erro));
        }
    }

    // Moves the pointer to the point (x, y) of the screen, in logical pixels.
    void apontar(int x, int y) const
    {
        if (concha == gnome) {
            QString erro;
            avaliar(QStringLiteral("global._ombrelix_apontar(%1, %2)").arg(x).arg(y), &erro);
            QVERIFY2(erro.isEmpty(), qPrintable(erro));
            return;
        }
        const QString erro = xdotool(
            {QStringLiteral("mousemove"), QString::number(qRound(x * escala)), QString::number(qRound(y * escala))});
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
    }

    // Asks the shell to close the window, as its close button or Alt+F4 does.
    void pedir_fechamento()
    {
        if (concha == gnome) {
            QString erro;
            avaliar(QStringLiteral(R"((() => {
                const w = global.display.list_all_windows().find(w => w.get_title() === %1);
                w.delete(global.get_current_time());
            })())")
                        .arg(em_javascript(titulo)),
                    &erro);
            QVERIFY2(erro.isEmpty(), qPrintable(erro));
            return;
        }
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

    // Whether the shell has taken the window for a hung one: GNOME's "not responding" dialog, shown now;
    // KWin's "(Not Responding)" in the caption, at any time since it opened.
    QString sem_resposta()
    {
        if (concha == gnome) {
            QString erro;
            const QJsonValue visto = avaliar(QStringLiteral(R"((() => {
                const dialogos = [];
                const procurar = (ator) => {
                    if (ator.has_style_class_name && ator.has_style_class_name('close-dialog')) dialogos.push(ator);
                    for (const filho of ator.get_children()) procurar(filho);
                };
                procurar(global.window_group);
                return dialogos.some(d => d.visible) ? 'a "not responding" dialog' : '';
            })())"),
                                             &erro);
            return erro.isEmpty() ? visto.toString() : QStringLiteral("no answer from GNOME Shell: ") + erro;
        }
        for (const QJsonValue& legenda : impresso(QStringLiteral("ombrelix-legenda"))) {
            if (legenda.toString().contains(QStringLiteral("Not Responding"))) {
                return QStringLiteral("the caption ") + legenda.toString();
            }
        }
        return {};
    }

    // A screenshot of the window alone, as the shell shows it, in the screen's pixels: GNOME's of the
    // screen's area under the window's frame (its screenshot of a window is of the window's own buffer,
    // which Qt draws at the next whole scale and mutter scales down on the screen).
    QImage capturar()
    {
        if (concha == gnome) {
            const QJsonObject w = janela_gnome();
            const QString arquivo = na_pasta(QStringLiteral("captura-gnome.png"));
            const QDBusMessage resposta =
                chamar(QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
                       QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("ScreenshotArea"),
                       {w[QStringLiteral("x")].toInt(), w[QStringLiteral("y")].toInt(),
                        w[QStringLiteral("largura")].toInt(), w[QStringLiteral("altura")].toInt(), false, arquivo});
            if (resposta.type() != QDBusMessage::ReplyMessage || !resposta.arguments().value(0).toBool()) {
                qWarning().noquote() << "GNOME Shell took no screenshot:" << resposta.errorMessage();
                return {};
            }
            QImage imagem(arquivo);
            QFile::remove(arquivo);
            return imagem;
        }
        // The window's frame, in KWin's logical pixels, is scaled on its X window.
        const QJsonObject w = janela_kwin();
        const QRect quadro(qFloor(w[QStringLiteral("x")].toDouble() * escala),
                           qFloor(w[QStringLiteral("y")].toDouble() * escala),
                           qCeil(w[QStringLiteral("largura")].toDouble() * escala),
                           qCeil(w[QStringLiteral("altura")].toDouble() * escala));
        if (quadro.isEmpty()) {
            return {};
        }
        const std::unique_ptr<XImage, void (*)(XImage*)> imagem_x(
            XGetImage(conexao_x.get(), DefaultRootWindow(conexao_x.get()), quadro.x(), quadro.y(),
                      static_cast<unsigned>(quadro.width()), static_cast<unsigned>(quadro.height()), AllPlanes,
                      ZPixmap),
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

    // The whole screen, where GNOME's dialog is, beside the window; KWin's caption is on the window.
    QImage capturar_tela()
    {
        if (concha != gnome) {
            return capturar();
        }
        const QString arquivo = na_pasta(QStringLiteral("captura-tela.png"));
        const QDBusMessage resposta =
            chamar(QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
                   QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("Screenshot"), {false, false, arquivo});
        return resposta.type() == QDBusMessage::ReplyMessage ? QImage(arquivo) : QImage();
    }

    // Saves the screenshot beside the logs, and gives its path for a failure message.
    QString guardar(const QImage& imagem, const QString& nome) const
    {
        QString arquivo = na_pasta(nome + QStringLiteral(".png"));
        imagem.save(arquivo);
        return arquivo;
    }

    // A screenshot taken once the window has drawn what it was given: two in a row alike.
    QImage capturar_parada()
    {
        QImage anterior = capturar();
        for (int tentativa = 0; tentativa < 20; ++tentativa) {
            QTest::qWait(500);
            QImage agora = capturar();
            if (!agora.isNull() && agora == anterior) {
                return agora;
            }
            anterior = agora;
        }
        return anterior;
    }

    int chamadas(bool so_terminadas) const
    {
        int n = 0;
        for (const ChamadaFala& chamada : chamadas_gravadas(registro_fala)) {
            n += !so_terminadas || chamada.terminou ? 1 : 0;
        }
        return n;
    }

    // Sends a line as a person with the keyboard does: Tab from the message area, where the window opens
    // with the focus, or twice from the button, where sending leaves it, to the entry field; the line;
    // Tab to the button and Space. Waits until the speech has started.
    void enviar(const QString& texto, bool primeira) const
    {
        const int antes = chamadas(false);
        const QString tab = QStringLiteral("Tab");
        teclar(primeira ? QStringList{tab} : QStringList{tab, tab}, texto);
        teclar({tab, QStringLiteral("space")});
        QTRY_COMPARE_WITH_TIMEOUT(chamadas(false), antes + 1, espera_ms);
    }

    // Starts the row's shell at `escala_pedida`, in the dark scheme or not, and the program in it, with
    // the speech command taking `duracao` seconds. Gives the reason when the shell cannot be set up so;
    // fails the test when something that should work did not.
    QString abrir(const QString& nome_concha, double escala_pedida, bool escuro, int duracao = 0);
    QString abrir_sessao(const QString& nome_concha, double escala_pedida, bool escuro, int duracao);

    QString abrir_gnome(double escala_pedida, bool escuro);
    QString abrir_kwin(double escala_pedida, bool escuro);

private slots:
    void initTestCase();
    void cleanup();

    void a_concha_associa_a_janela_a_entrada_desktop_data();
    void a_concha_associa_a_janela_a_entrada_desktop();
    void a_fala_longa_nao_parece_travada_data();
    void a_fala_longa_nao_parece_travada();
    void mostra_vinte_linhas_inteiras_data();
    void mostra_vinte_linhas_inteiras();
    void segue_o_esquema_escuro_data();
    void segue_o_esquema_escuro();
};

void TesteAreaDeTrabalho::initTestCase()
{
    // One folder for every run, emptied first: a run never sees what the one before left, and its
    // screenshots and logs stay for a look once it is over.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    pasta = QDir(QStringLiteral(PASTA_CAPTURAS));
    QVERIFY(pasta.removeRecursively() || !pasta.exists());
    QVERIFY(pasta.mkpath(QStringLiteral("bin")));
    prefixo = pasta.filePath(QStringLiteral("prefixo"));
    ambiente = QProcessEnvironment::systemEnvironment();
    QVERIFY2(executar(QStringLiteral(CMAKE_COMMAND), {QStringLiteral("--install"), QStringLiteral(DIRETORIO_BUILD),
                                                      QStringLiteral("--prefix"), prefixo})
                 .isEmpty(),
             "cmake --install failed");
    QVERIFY(QFile::exists(prefixo + QStringLiteral("/share/applications/") + id + QStringLiteral(".desktop")));
    registro_fala = pasta.filePath(QStringLiteral("fala.log"));
    QFile::remove(pasta.filePath(QStringLiteral("bin/say")));
    QVERIFY(QFile::link(QStringLiteral(GRAVADOR_FALA), pasta.filePath(QStringLiteral("bin/say"))));
}

// A shell can hang at its start on a busy machine, now and then: GNOME Shell 43 on two cores stops, at
// times, once it has looked for PolKit. A shell that has not started within the wait is ended with all
// of the row's session, and the session begun again, up to three times in all.
QString TesteAreaDeTrabalho::abrir(const QString& nome_concha, double escala_pedida, bool escuro, int duracao)
{
    QString motivo;
    for (int vez = 0; vez < 3; ++vez) {
        if (vez > 0) {
            qInfo("%s; starting the session again", qPrintable(motivo));
            cleanup();
        }
        concha_nao_iniciou = false;
        motivo = abrir_sessao(nome_concha, escala_pedida, escuro, duracao);
        if (!concha_nao_iniciou || QTest::currentTestFailed()) {
            break;
        }
    }
    return motivo;
}

QString TesteAreaDeTrabalho::abrir_sessao(const QString& nome_concha, double escala_pedida, bool escuro, int duracao)
{
    concha = nome_concha;
    escala = escala_pedida;
    ++rodada;
    pasta_execucao = std::make_unique<QTemporaryDir>();
    [&] { QVERIFY(pasta_execucao->isValid()); }();
    for (const QString& sub :
         {QStringLiteral("home"), QStringLiteral("config"), QStringLiteral("data"), QStringLiteral("cache")}) {
        QDir(na_pasta(sub)).removeRecursively();
        pasta.mkpath(QStringLiteral("%1-%2").arg(rodada).arg(sub));
    }
    registro_concha = na_pasta(QStringLiteral("concha.log"));
    QFile::remove(registro_fala);

    ambiente = QProcessEnvironment::systemEnvironment();
    for (const char* nome : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS",
                             "QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
                             "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "GTK_THEME", "QT_STYLE_OVERRIDE", "LANGUAGE"}) {
        ambiente.remove(QString::fromUtf8(nome));
    }
    ambiente.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));  // KWin's captions in English
    ambiente.insert(QStringLiteral("HOME"), na_pasta(QStringLiteral("home")));
    ambiente.insert(QStringLiteral("XDG_CONFIG_HOME"), na_pasta(QStringLiteral("config")));
    ambiente.insert(QStringLiteral("XDG_DATA_HOME"), na_pasta(QStringLiteral("data")));
    ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), na_pasta(QStringLiteral("cache")));
    ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), pasta_execucao->path());
    // The program's desktop entry and icons first, as a package's are in /usr/share.
    ambiente.insert(QStringLiteral("XDG_DATA_DIRS"), prefixo + QStringLiteral("/share:/usr/local/share:/usr/share"));
    ambiente.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));

    // The session bus, and one that stands in for the system's, which GNOME Shell asks for at start.
    barramento.setProcessEnvironment(ambiente);
    barramento.setStandardErrorFile(na_pasta(QStringLiteral("barramento.log")));
    barramento.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!barramento.waitForStarted() || !barramento.waitForReadyRead(espera_ms)) {
        [] { QFAIL("dbus-daemon is needed: scripts/install-deps desktop installs it"); }();
        return {};
    }
    const QString endereco = QString::fromUtf8(barramento.readLine()).trimmed();
    ambiente.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), endereco);
    const QString sistema = QStringLiteral("unix:path=") + pasta_execucao->filePath(QStringLiteral("sistema"));
    barramento_sistema.setProcessEnvironment(ambiente);
    barramento_sistema.setStandardErrorFile(na_pasta(QStringLiteral("barramento.log")), QIODevice::Append);
    barramento_sistema.start(QStringLiteral("dbus-daemon"),
                             {QStringLiteral("--session"), QStringLiteral("--nofork"),
                              QStringLiteral("--address=") + sistema, QStringLiteral("--print-address=1")});
    if (!barramento_sistema.waitForStarted() || !barramento_sistema.waitForReadyRead(espera_ms)) {
        [] { QFAIL("the stand-in system bus did not start"); }();
        return {};
    }
    ambiente.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), sistema);
    nome_conexao = QStringLiteral("ombrelix-%1").arg(rodada);
    if (!QDBusConnection::connectToBus(endereco, nome_conexao).isConnected()) {
        [] { QFAIL("cannot connect to the test's session bus"); }();
        return {};
    }

    QString motivo = concha == gnome ? abrir_gnome(escala_pedida, escuro) : abrir_kwin(escala_pedida, escuro);
    if (!motivo.isEmpty() || QTest::currentTestFailed()) {
        return motivo;
    }

    QProcessEnvironment ambiente_programa = ambiente;
    ambiente_programa.insert(QStringLiteral("PATH"),
                             pasta.filePath(QStringLiteral("bin")) + u':' + ambiente.value(QStringLiteral("PATH")));
    ambiente_programa.insert(QStringLiteral("OMBRELIX_REGISTRO_FALA"), registro_fala);
    ambiente_programa.insert(QStringLiteral("OMBRELIX_DURACAO_FALA"), QString::number(duracao));
    ambiente_programa.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    ambiente_programa.remove(QStringLiteral("DISPLAY"));
    programa.setProcessEnvironment(ambiente_programa);
    programa.setProcessChannelMode(QProcess::MergedChannels);
    programa.setStandardOutputFile(na_pasta(QStringLiteral("ombrelix.log")));
    programa.start(prefixo + QStringLiteral("/bin/ombrelix"), {});
    if (!programa.waitForStarted(espera_ms)) {
        [] { QFAIL("the installed program did not start"); }();
        return {};
    }
    QJsonObject w;
    const bool apareceu = QTest::qWaitFor(
        [&] {
            w = janela();
            return w.contains(QStringLiteral("largura")) || programa.state() == QProcess::NotRunning;
        },
        espera_ms);
    if (!apareceu || programa.state() == QProcess::NotRunning) {
        const QString falha = QStringLiteral("the window did not appear in %1: see %2").arg(concha, pasta.path());
        [&] { QFAIL(qPrintable(falha)); }();
        return {};
    }
    if (concha == gnome) {
        // Focused, as a window opened from the dash is, out of the overview that the shell starts in:
        // keys go to the focused window, and the screenshot is of it.
        QString erro;
        avaliar(QStringLiteral(R"((() => {
            Main.overview.hide();
            const w = global.display.list_all_windows().find(w => w.get_title() === %1);
            w.activate(global.get_current_time());
        })())")
                    .arg(em_javascript(titulo)),
                &erro);
        [&] { QVERIFY2(erro.isEmpty(), qPrintable(erro)); }();
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(avaliar(QStringLiteral("Main.overview.visible")) == QJsonValue(false), espera_ms);
        }();
    }
    [&] { QTRY_VERIFY_WITH_TIMEOUT(janela()[QStringLiteral("ativa")].toBool(), espera_ms); }();
    return {};
}

QString TesteAreaDeTrabalho::abrir_gnome(double escala_pedida, bool escuro)
{
    ambiente.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    ambiente.insert(QStringLiteral("XDG_SESSION_DESKTOP"), QStringLiteral("gnome"));
    // Fractional scales are mutter's experimental feature, as GNOME's settings panel turns it on.
    const QString gsettings = QStringLiteral("gsettings");
    for (const QStringList& ajuste :
         {QStringList{QStringLiteral("org.gnome.mutter"), QStringLiteral("experimental-features"),
                      QStringLiteral("['scale-monitor-framebuffer']")},
          QStringList{QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"),
                      escuro ? QStringLiteral("prefer-dark") : QStringLiteral("default")}}) {
        const QString erro = executar(gsettings, QStringList{QStringLiteral("set")} + ajuste);
        if (!erro.isEmpty()) {
            [&] { QFAIL(qPrintable(erro + QStringLiteral(" (scripts/install-deps desktop installs gsettings)"))); }();
            return {};
        }
    }

    // A monitor whose size each scale divides into whole logical pixels (mutter offers only those),
    // with a logical size at 2 no smaller than the screen the window needs.
    // Xwayland is left out: it needs /tmp/.X11-unix, and the checks are made on Wayland.
    const QString soquete = QStringLiteral("ombrelix-gnome");
    if (!iniciar(processo_concha, QStringLiteral("gnome-shell"),
                 {QStringLiteral("--headless"), QStringLiteral("--wayland"), QStringLiteral("--no-x11"),
                  QStringLiteral("--unsafe-mode"), QStringLiteral("--virtual-monitor"), QStringLiteral("3360x2100"),
                  QStringLiteral("--wayland-display"), soquete},
                 registro_concha)) {
        [] { QFAIL("GNOME Shell is needed: scripts/install-deps desktop installs it"); }();
        return {};
    }
    const bool pronta = QTest::qWaitFor(
        [&] {
            return avaliar(QStringLiteral("Main.layoutManager._startingUp")) == QJsonValue(false) ||
                   processo_concha.state() == QProcess::NotRunning;
        },
        espera_ms);
    if (!pronta || processo_concha.state() == QProcess::NotRunning) {
        concha_nao_iniciou = true;
        return QStringLiteral("GNOME Shell did not start headless: see ") + registro_concha;
    }
    ambiente.insert(QStringLiteral("WAYLAND_DISPLAY"), soquete);
    // The services that the bus starts, such as the desktop portal, find the shell's display.
    const QDBusMessage atualizado =
        chamar(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
               QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"),
               {QVariant::fromValue(QMap<QString, QString>{{QStringLiteral("WAYLAND_DISPLAY"), soquete}})});
    if (atualizado.type() != QDBusMessage::ReplyMessage) {
        [&] { QFAIL(qPrintable(atualizado.errorMessage())); }();
        return {};
    }

    // The shell's own virtual keyboard and pointer, and the scale, asked of its display configuration
    // as GNOME's settings panel asks: the supported scale nearest to the one wanted.
    QString erro;
    avaliar(QStringLiteral(R"((() => {
        const {Clutter, Gio, GLib} = imports.gi;
        const assento = Clutter.get_default_backend().get_default_seat();
        const teclado = assento.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
        const ponteiro = assento.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
        let tempo = GLib.get_monotonic_time();
        const tecla = (simbolo) => {
            for (const estado of [Clutter.KeyState.PRESSED, Clutter.KeyState.RELEASED]) {
                tempo = Math.max(tempo + 10000, GLib.get_monotonic_time());
                teclado.notify_keyval(tempo, simbolo, estado);
            }
        };
        global._ombrelix_teclar = (nomes, texto) => {
            for (const nome of nomes) tecla(Clutter[`KEY_${nome}`]);
            for (const letra of texto) tecla(Clutter.unicode_to_keysym(letra.codePointAt(0)));
        };
        global._ombrelix_apontar = (x, y) => ponteiro.notify_absolute_motion(GLib.get_monotonic_time(), x, y);

        const nome = 'org.gnome.Mutter.DisplayConfig', caminho = '/org/gnome/Mutter/DisplayConfig';
        global._ombrelix_escala = null;
        Gio.DBus.session.call(nome, caminho, nome, 'GetCurrentState', null, null, 0, -1, null, (conexao, resultado) => {
            try {
                const [serie, monitores] = conexao.call_finish(resultado).recursiveUnpack();
                const [monitor, modos] = monitores[0];
                const modo = modos.find(m => m[6]['is-current']) ?? modos[0];
                const escala = modo[5].reduce((a, b) => Math.abs(b - %1) < Math.abs(a - %1) ? b : a);
                const configuracao = new GLib.Variant('(uua(iiduba(ssa{sv}))a{sv})',
                    [serie, 1, [[0, 0, escala, 0, true, [[monitor[0], modo[0], {}]]]], {}]);
                conexao.call(nome, caminho, nome, 'ApplyMonitorsConfig', configuracao, null, 0, -1, null,
                    (c, r) => {
                        try { c.call_finish(r); global._ombrelix_escala = escala; }
                        catch (e) { global._ombrelix_escala = String(e); }
                    });
            } catch (e) { global._ombrelix_escala = String(e); }
        });
    })())")
                .arg(escala_pedida),
            &erro);
    if (!erro.isEmpty()) {
        [&] { QFAIL(qPrintable(erro)); }();
        return {};
    }
    QJsonValue aplicada;
    const bool respondeu = QTest::qWaitFor([&] {
        aplicada = avaliar(QStringLiteral("global._ombrelix_escala"));
        return !aplicada.isNull() && !aplicada.isUndefined();
    });
    if (!respondeu) {
        [] { QFAIL("mutter's display configuration did not answer"); }();
        return {};
    }
    if (!aplicada.isDouble()) {
        return QStringLiteral("mutter did not take a scale near %1: %2").arg(escala_pedida).arg(aplicada.toString());
    }
    if (std::abs(aplicada.toDouble() - escala_pedida) > 0.001) {
        return QStringLiteral("mutter's nearest scale to %1 is %2").arg(escala_pedida).arg(aplicada.toDouble());
    }
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(
            std::abs(avaliar(QStringLiteral("global.display.get_monitor_scale(0)")).toDouble() - escala_pedida) < 0.001,
            espera_ms);
    }();
    return {};
}

QString TesteAreaDeTrabalho::abrir_kwin(double escala_pedida, bool escuro)
{
    ambiente.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    ambiente.insert(QStringLiteral("XDG_SESSION_DESKTOP"), QStringLiteral("KDE"));
    ambiente.insert(QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("true"));
    ambiente.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("6"));
    // What KWin's scripts print reaches its log.
    ambiente.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kwin_scripting.debug=true"));
    if (escuro) {
        // Plasma's own dark colour scheme, put in place as its settings put a chosen scheme.
        QFile esquema(QStringLiteral("/usr/share/color-schemes/BreezeDark.colors"));
        QFile globais(na_pasta(QStringLiteral("config")) + QStringLiteral("/kdeglobals"));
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
    servidor_x.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("%1x%2x24").arg(tela.width()).arg(tela.height()), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp")});
    if (!servidor_x.waitForStarted() || !QTest::qWaitFor([&] { return servidor_x.canReadLine(); }, espera_ms)) {
        [] { QFAIL("Xvfb is needed: scripts/install-deps installs it"); }();
        return {};
    }
    const QString tela_x = u':' + QString::fromUtf8(servidor_x.readLine()).trimmed();
    conexao_x.reset(XOpenDisplay(qPrintable(tela_x)));
    if (conexao_x == nullptr) {
        [] { QFAIL("cannot connect to Xvfb"); }();
        return {};
    }
    ambiente.insert(QStringLiteral("DISPLAY"), tela_x);  // for xdotool; the program is given none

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
    if (!iniciar(processo_concha, instalado, argumentos, registro_concha)) {
        // Debian 12's kwin_wayland carries the file capability cap_sys_resource, which a system whose
        // bounding set lacks it, as some containers', refuses to run. A copy carries no file capability,
        // and KWin needs none nested on an X server. The installed one is tried first, as a session
        // starts it, so that a system that runs it is tested with it.
        const QString copia = pasta.filePath(QStringLiteral("kwin/kwin_wayland"));
        const QString falha = instalado + QStringLiteral(" did not start: ") + processo_concha.errorString();
        if (processo_concha.error() != QProcess::FailedToStart) {
            [&] { QFAIL(qPrintable(falha)); }();
            return {};
        }
        if (!QFile::exists(copia) && !(pasta.mkpath(QStringLiteral("kwin")) && QFile::copy(instalado, copia))) {
            [&] { QFAIL(qPrintable(falha + QStringLiteral(", and cannot be copied to ") + copia)); }();
            return {};
        }
        if (!iniciar(processo_concha, copia, argumentos, registro_concha)) {
            [&] {
                QFAIL(qPrintable(falha + QStringLiteral(", nor its copy ") + copia + QStringLiteral(": ") +
                                 processo_concha.errorString()));
            }();
            return {};
        }
    }
    // KWin 5.27 takes its name on the bus some time before it puts its scripting object there.
    const bool pronta = QTest::qWaitFor(
        [&] {
            const QDBusMessage objeto =
                chamar(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                       QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"), {});
            return objeto.arguments().value(0).toString().contains(QStringLiteral("org.kde.kwin.Scripting")) ||
                   processo_concha.state() == QProcess::NotRunning;
        },
        espera_ms);
    if (!pronta || processo_concha.state() == QProcess::NotRunning) {
        concha_nao_iniciou = true;
        return QStringLiteral("KWin did not start on Xvfb: see ") + registro_concha;
    }
    ambiente.insert(QStringLiteral("WAYLAND_DISPLAY"), soquete);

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
    QProcessEnvironment ambiente_doutor = ambiente;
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

void TesteAreaDeTrabalho::cleanup()
{
    encerrar(programa);
    encerrar(processo_concha);
    conexao_x.reset();
    encerrar(servidor_x);
    QDBusConnection::disconnectFromBus(nome_conexao);
    encerrar(barramento_sistema);
    encerrar(barramento);
    if (!pasta_execucao) {
        return;
    }
    // The bus starts services of the shells' own (the settings store, the desktop portal), which end
    // once their bus is gone; any still running after that is ended here, by its id, and reported.
    encerrar_restantes(pasta_execucao->path(), 10000);
    pasta_execucao.reset();
}

void TesteAreaDeTrabalho::a_concha_associa_a_janela_a_entrada_desktop_data()
{
    QTest::addColumn<QString>("nome_concha");
    QTest::newRow("GNOME Shell") << gnome;
    QTest::newRow("KWin") << kwin;
}

// The shell finds the desktop entry by the window's app id, and takes its name and its icon from it.
void TesteAreaDeTrabalho::a_concha_associa_a_janela_a_entrada_desktop()
{
    QFETCH(QString, nome_concha);
    if (const QString motivo = abrir(nome_concha, 1, false); !motivo.isEmpty()) {
        QSKIP(qPrintable(motivo));
    }
    if (QTest::currentTestFailed()) {
        return;
    }
    const QJsonObject w = janela();
    const QString visto = QString::fromUtf8(QJsonDocument(w).toJson(QJsonDocument::Compact));
    if (nome_concha == gnome) {
        QCOMPARE(w[QStringLiteral("app")].toString(), id + QStringLiteral(".desktop"));
        QCOMPARE(w[QStringLiteral("nome")].toString(), QStringLiteral("Ombrelix"));
        QCOMPARE(w[QStringLiteral("icone")].toString(), id);
        QVERIFY2(!w[QStringLiteral("busca_icone")].toBool() || w[QStringLiteral("arquivo_icone")].toString().startsWith(
                                                                   prefixo + QStringLiteral("/share/icons/hicolor/")),
                 qPrintable(visto));
        QCOMPARE(w[QStringLiteral("cliente")].toInt(), 0);  // META_WINDOW_CLIENT_TYPE_WAYLAND
    } else {
        QCOMPARE(w[QStringLiteral("arquivo")].toString(), id);
        // KWin's icon, as its script engine prints a QIcon: the theme's name and the sizes it found, in a
        // QList(...) under Qt 6 and in bare parentheses under KWin 5.27's Qt 5.
        static const QRegularExpression icone(
            QStringLiteral("QIcon\\(\"([^\"]*)\",availableSizes\\[[^\\]]*\\]=(QList)?\\(QSize"));
        const QString impresso_icone = w[QStringLiteral("icone")].toString();
        if (impresso_icone == u"QIcon()") {
            // Under Qt 6.11 a QIcon reaches KWin's scripts as a value type whose text is its type's name
            // alone, null or not: the icon cannot be read here. The desktop entry was matched above.
            QSKIP("KWin's scripts give a QIcon as \"QIcon()\" under this Qt, whatever it holds");
        }
        const QRegularExpressionMatch achado = icone.match(impresso_icone);
        QVERIFY2(achado.hasMatch(), qPrintable(visto));
        QCOMPARE(achado.captured(1), id);
    }
}

void TesteAreaDeTrabalho::a_fala_longa_nao_parece_travada_data()
{
    QTest::addColumn<QString>("nome_concha");
    QTest::newRow("GNOME Shell") << gnome;
    QTest::newRow("KWin") << kwin;
}

// A person moves the pointer over the window and asks to close it while a long reply is spoken. The
// shells ping a window that a person acts on, and take one that does not answer in time for a hung one;
// the program answers the pings on Wayland while it waits for the speech. On X11 it cannot, for Qt's
// own thread reads every event there, so this check is made on Wayland only.
void TesteAreaDeTrabalho::a_fala_longa_nao_parece_travada()
{
    QFETCH(QString, nome_concha);
    if (const QString motivo = abrir(nome_concha, 1, false, segundos_fala); !motivo.isEmpty()) {
        QSKIP(qPrintable(motivo));
    }
    if (QTest::currentTestFailed()) {
        return;
    }
    if (nome_concha == gnome) {
        // The check holds only if the shell's patience is shorter than the speech.
        QString limite;
        QVERIFY(
            executar(QStringLiteral("gsettings"),
                     {QStringLiteral("get"), QStringLiteral("org.gnome.mutter"), QStringLiteral("check-alive-timeout")},
                     &limite)
                .isEmpty());
        QVERIFY2(limite.section(u' ', -1).toInt() < segundos_fala * 1000 / 2, qPrintable(limite));
    }
    const QJsonObject w = janela();
    const int x = w[QStringLiteral("x")].toInt();
    const int y = w[QStringLiteral("y")].toInt();
    const int largura = w[QStringLiteral("largura")].toInt();
    const int altura = w[QStringLiteral("altura")].toInt();
    QVERIFY(largura > 0 && altura > 0);

    enviar(QStringLiteral("hi"), true);
    QVERIFY(!QTest::currentTestFailed());
    QElapsedTimer fala;
    fala.start();
    bool pedido = false;
    QString visto;
    for (int passo = 0; chamadas(true) == 0 && fala.elapsed() < espera_ms; ++passo) {
        apontar(x + largura * (1 + passo % 8) / 10, y + altura * (1 + passo % 5) / 7);
        if (!pedido && fala.elapsed() > 1000) {
            pedir_fechamento();
            pedido = true;
        }
        visto = sem_resposta();
        if (!visto.isEmpty()) {
            QFAIL(qPrintable(QStringLiteral("%1 s into the speech, %2 took the window for a hung one: %3; see %4")
                                 .arg(fala.elapsed() / 1000.0)
                                 .arg(nome_concha, visto, guardar(capturar_tela(), QStringLiteral("sem-resposta")))));
        }
        const bool aberta = programa.state() == QProcess::Running;
        QVERIFY2(aberta || chamadas(true) > 0, "the window closed before the speech ended");
        QTest::qWait(250);
    }
    QVERIFY(pedido);
    QVERIFY2(chamadas(true) == 1, "the speech did not end");
    QVERIFY2(fala.elapsed() >= qint64{segundos_fala - 1} * 1000, "the speech was cut short");
    // Then the close takes effect, and the program ends.
    QVERIFY2(programa.state() == QProcess::NotRunning || programa.waitForFinished(espera_ms),
             "the window did not close after the speech");
    QCOMPARE(programa.exitStatus(), QProcess::NormalExit);
    QVERIFY2(sem_resposta().isEmpty(), qPrintable(sem_resposta()));
}

void TesteAreaDeTrabalho::mostra_vinte_linhas_inteiras_data()
{
    QTest::addColumn<QString>("nome_concha");
    QTest::addColumn<double>("escala_pedida");
    for (const QString& nome : {gnome, kwin}) {
        for (const double e : {1.0, 1.25, 1.5, 1.75, 2.0}) {
            QTest::addRow("%s at %g", qPrintable(nome), e) << nome << e;
        }
    }
}

// With more lines than it shows, the message area shows its first 20 rows whole and nothing of the
// 21st: the greeting's two rows, its empty line, then the exchanges, one row a line. Each row of the
// same text is a band of ink of the same height; a row that lost pixel rows, or a sliver of the next
// row in the area's margin, is a band shorter than its like.
void TesteAreaDeTrabalho::mostra_vinte_linhas_inteiras()
{
    QFETCH(QString, nome_concha);
    QFETCH(double, escala_pedida);
    if (const QString motivo = abrir(nome_concha, escala_pedida, false); !motivo.isEmpty()) {
        QSKIP(qPrintable(motivo));
    }
    if (QTest::currentTestFailed()) {
        return;
    }
    for (int troca = 0; troca < trocas; ++troca) {
        enviar(pergunta, troca == 0);
        QVERIFY(!QTest::currentTestFailed());
        QTRY_COMPARE_WITH_TIMEOUT(chamadas(true), troca + 1, espera_ms);
    }
    const QImage imagem = capturar_parada();
    QVERIFY(!imagem.isNull());
    const QString arquivo = guardar(imagem, QStringLiteral("linhas"));
    const Medida medida = medir(imagem);
    const QString visto = QStringLiteral("bands (top+height) %1 in the message area %2,%3 %4x%5; see %6")
                              .arg(descrever(medida.faixas))
                              .arg(medida.area.x())
                              .arg(medida.area.y())
                              .arg(medida.area.width())
                              .arg(medida.area.height())
                              .arg(arquivo);

    qInfo().noquote() << visto;
    // The greeting's rows (two or one, as the style's font wraps it), the gap of its empty line, and the
    // exchanges' rows after it, to the twentieth.
    QVERIFY2(medida.faixas.size() == linhas_visiveis - 1, qPrintable(visto));
    const QList<Faixa>& faixas = medida.faixas;
    const int fileira = faixas.last().topo - faixas[faixas.size() - 2].topo;  // from one row's top to the next
    const qsizetype saudacao = faixas[1].topo - faixas[0].topo > fileira * 3 / 2 ? 1 : 2;
    QVERIFY2(faixas[saudacao].topo - faixas[saudacao - 1].topo > fileira * 3 / 2, qPrintable(visto));
    for (qsizetype faixa = saudacao + 2; faixa < faixas.size(); ++faixa) {
        // Rows two apart hold the same text: "Você: ..." and "Ombrelix: ..." in turn.
        QVERIFY2(faixas[faixa].altura == faixas[faixa - 2].altura,
                 qPrintable(QStringLiteral("row %1: ").arg(faixa + 2) + visto));
    }
    QFile::remove(arquivo);
}

void TesteAreaDeTrabalho::segue_o_esquema_escuro_data()
{
    QTest::addColumn<QString>("nome_concha");
    QTest::addColumn<bool>("escuro");
    QTest::newRow("GNOME Shell, prefer dark") << gnome << true;
    QTest::newRow("GNOME Shell, default") << gnome << false;
    QTest::newRow("KWin, Breeze Dark") << kwin << true;
    QTest::newRow("KWin, Breeze") << kwin << false;
}

// The window as the desktop's scheme has it, dark or light, with the transcript readable in both: a
// contrast of 7:1 between its text and its field, as the screen shows them.
void TesteAreaDeTrabalho::segue_o_esquema_escuro()
{
    QFETCH(QString, nome_concha);
    QFETCH(bool, escuro);
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    // Plasma's colours reach the window through KDE's platform theme, which gives Qt 6.4 the scheme's
    // palette; GNOME's preference reaches it only through Qt's colour scheme.
    if (escuro && nome_concha == gnome) {
        QSKIP("Qt 6.4 reports no colour scheme, and the window stays as it is");
    }
#endif
    if (const QString motivo = abrir(nome_concha, 1, escuro); !motivo.isEmpty()) {
        QSKIP(qPrintable(motivo));
    }
    if (QTest::currentTestFailed()) {
        return;
    }
    const QImage imagem = capturar_parada();
    QVERIFY(!imagem.isNull());
    const QString arquivo = guardar(imagem, escuro ? QStringLiteral("escuro") : QStringLiteral("claro"));
    const Medida medida = medir(imagem);
    const QString visto = QStringLiteral("field #%1, window #%2, text contrast %3:1; see %4")
                              .arg(medida.fundo & 0xffffffU, 6, 16, QLatin1Char('0'))
                              .arg(medida.cor_janela & 0xffffffU, 6, 16, QLatin1Char('0'))
                              .arg(medida.contraste_texto, 0, 'f', 1)
                              .arg(arquivo);
    qInfo().noquote() << visto;
    QVERIFY2(!medida.faixas.isEmpty(), qPrintable(visto));
    QVERIFY2((luminancia(medida.fundo) < 0.18) == escuro, qPrintable(visto));
    QVERIFY2((luminancia(medida.cor_janela) < 0.18) == escuro, qPrintable(visto));
    QVERIFY2(medida.contraste_texto >= 7, qPrintable(visto));
    QFile::remove(arquivo);
}

QTEST_GUILESS_MAIN(TesteAreaDeTrabalho)
#include "tst_area_de_trabalho.moc"
