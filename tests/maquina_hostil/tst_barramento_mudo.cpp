// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program under a session bus, or an accessibility bus, that takes connections and never answers,
// or answers late, on an X server of the test's own. Beside each row, a control: a bare Qt window under the
// same bus.
#include "fala_gravada.h"
#include "programa_de_teste.h"
#include "servidor_x_de_teste.h"
#include "textos.h"

#include <QColor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <memory>
#include <optional>

// After Qt's headers, whose names its macros would meet.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// A bus that does not answer holds up the window no longer than the program's own wait of two seconds and
// Qt's start; the rest is room for a loaded machine, such as CI's two lanes building and testing side by
// side on two cores, where 8 s were once missed. A guard, not a measure of speed: a bare Qt window under a
// bus that never answers never closes at all.
constexpr int limite_da_janela_ms = 15000;
// The bus that answers late does so well after that limit, so that the control, which waits for it, is seen
// to miss the limit.
constexpr int atraso_da_sessao_s = 25;

namespace {

// A socket that takes connections and never reads them: the kernel accepts each one into its queue, as a
// bus that hangs does.
class SocketMudo {
public:
    explicit SocketMudo(const QString& caminho)
    {
        descritor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un endereco{};
        endereco.sun_family = AF_UNIX;
        const QByteArray nome = QFile::encodeName(caminho);
        if (descritor < 0 || static_cast<size_t>(nome.size()) >= sizeof endereco.sun_path) {
            return;
        }
        std::copy(nome.begin(), nome.end(), endereco.sun_path);
        if (bind(descritor, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) != 0 ||
            listen(descritor, 64) != 0) {
            close(descritor);
            descritor = -1;
        }
    }
    SocketMudo(const SocketMudo&) = delete;
    SocketMudo& operator=(const SocketMudo&) = delete;
    ~SocketMudo()
    {
        if (descritor >= 0) {
            close(descritor);
        }
    }
    bool escutando() const { return descritor >= 0; }

private:
    int descritor = -1;
};

// A helper process that ends with the row, however the row ends.
class Ajudante : public QProcess {
public:
    Ajudante() = default;
    Ajudante(const Ajudante&) = delete;
    Ajudante& operator=(const Ajudante&) = delete;
    ~Ajudante() override
    {
        kill();
        waitForFinished();
    }
};

// A bus of the test's own at `caminho`, with dbus-daemon's session rules; its address, or nothing.
QString iniciar_barramento(QProcess& barramento, const QString& caminho)
{
    const QString endereco = QStringLiteral("unix:path=") + caminho;
    barramento.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                     QStringLiteral("--address=") + endereco});
    if (!barramento.waitForStarted(espera_ms)) {
        return {};
    }
    for (QElapsedTimer desde; desde.elapsed() < espera_ms && !QFile::exists(caminho);) {
        QTest::qWait(20);
    }
    return QFile::exists(caminho) ? endereco : QString();
}

// A stand-in started with `argumentos`, once it has said it is ready.
bool iniciar_ajudante(QProcess& ajudante, const QString& programa, const QStringList& argumentos,
                      const QProcessEnvironment& ambiente)
{
    ajudante.setProcessEnvironment(ambiente);
    ajudante.start(programa, argumentos);
    return ajudante.waitForStarted(espera_ms) && ajudante.waitForReadyRead(espera_ms) && ajudante.canReadLine();
}

// The window named `titulo`, if it is shown within `limite_ms`. xdotool waits for it, but ends at once
// when it cannot open the display, as it once did on a loaded machine: it is asked again until the limit.
QString janela_mostrada_a_tempo(const QString& titulo, qint64 limite_ms)
{
    QElapsedTimer desde;
    desde.start();
    for (;;) {
        QProcess busca;
        busca.start(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--name"), u'^' + titulo + u'$'});
        if (!busca.waitForFinished(static_cast<int>(qMax<qint64>(limite_ms - desde.elapsed(), 1)))) {
            busca.kill();
            busca.waitForFinished();
            return {};
        }
        QString achada = QString::fromUtf8(busca.readAllStandardOutput()).trimmed().section(u'\n', 0, 0);
        if (!achada.isEmpty()) {
            return achada;
        }
        // What it said goes in the log.
        qWarning() << "xdotool found no window, with status" << busca.exitCode() << "after"
                   << busca.readAllStandardError();
        if (desde.elapsed() >= limite_ms) {
            return {};
        }
        QTest::qWait(100);
    }
}

// Whether `processo` shows its window and ends with status 0 when it is closed, all within the limit.
bool mostrada_e_fechada_a_tempo(QProcess& processo, const QString& titulo)
{
    QElapsedTimer desde;
    desde.start();
    const QString janela = janela_mostrada_a_tempo(titulo, limite_da_janela_ms);
    if (janela.isEmpty()) {
        return false;
    }
    QProcess fechar;
    fechar.start(QStringLiteral(FECHAR_JANELA), {janela});
    const auto resta = [&] { return static_cast<int>(qMax<qint64>(limite_da_janela_ms - desde.elapsed(), 1)); };
    return fechar.waitForFinished(resta()) && processo.waitForFinished(resta()) &&
           processo.exitStatus() == QProcess::NormalExit && processo.exitCode() == 0;
}

// The names of the windows that the applications on the accessibility bus at `endereco` show to a screen
// reader, through AT-SPI's own calls.
QStringList janelas_lidas(const QString& endereco)
{
    const QString nome = QStringLiteral("leitor_de_teste");
    QDBusConnection barramento = QDBusConnection::connectToBus(endereco, nome);
    QStringList janelas;
    const QString acessivel = QStringLiteral("org.a11y.atspi.Accessible");
    const auto nome_de = [&](const QString& servico, const QString& caminho) {
        QDBusMessage pedido = QDBusMessage::createMethodCall(
            servico, caminho, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        pedido << acessivel << QStringLiteral("Name");
        const QDBusMessage resposta = barramento.call(pedido, QDBus::Block, espera_ms);
        return resposta.arguments().isEmpty()
                   ? QString()
                   : resposta.arguments().constFirst().value<QDBusVariant>().variant().toString();
    };
    const QStringList servicos = barramento.interface()->registeredServiceNames().value();
    for (const QString& servico : servicos) {
        if (!servico.startsWith(u':') || servico == barramento.baseService()) {
            continue;
        }
        const QDBusMessage resposta =
            barramento.call(QDBusMessage::createMethodCall(servico, QStringLiteral("/org/a11y/atspi/accessible/root"),
                                                           acessivel, QStringLiteral("GetChildren")),
                            QDBus::Block, espera_ms);
        if (resposta.type() != QDBusMessage::ReplyMessage || resposta.arguments().isEmpty()) {
            continue;
        }
        const QDBusArgument filhos = resposta.arguments().constFirst().value<QDBusArgument>();
        filhos.beginArray();
        while (!filhos.atEnd()) {
            QString dono;
            QDBusObjectPath caminho;
            filhos.beginStructure();
            filhos >> dono >> caminho;
            filhos.endStructure();
            janelas << nome_de(dono, caminho.path());
        }
        filhos.endArray();
    }
    QDBusConnection::disconnectFromBus(nome);
    return janelas;
}

// Whether the window's own background, in its bottom right corner below the rows, is drawn dark, or
// nothing while it is not drawn in a light or dark colour yet.
std::optional<bool> fundo_escuro(const QString& janela)
{
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> tela(XOpenDisplay(nullptr), XCloseDisplay);
    XWindowAttributes atributos{};
    if (tela == nullptr || XGetWindowAttributes(tela.get(), janela.toULong(), &atributos) == 0) {
        return std::nullopt;
    }
    XImage* imagem =
        XGetImage(tela.get(), janela.toULong(), atributos.width - 2, atributos.height - 2, 1, 1, AllPlanes, ZPixmap);
    if (imagem == nullptr) {
        return std::nullopt;
    }
    const unsigned long pixel = XGetPixel(imagem, 0, 0);
    XDestroyImage(imagem);
    const int luz = QColor::fromRgb(static_cast<QRgb>(pixel)).lightness();
    // Unpainted, an X window is black; Qt's dark palette paints it at 50 of 255, its light one near white.
    if (luz > 150) {
        return false;
    }
    if (luz > 20 && luz < 100) {
        return true;
    }
    return std::nullopt;
}

}  // namespace

class TesteBarramentoMudo : public QObject {
    Q_OBJECT

    pid_t servidor_x = 0;

private slots:
    void initTestCase()
    {
        // The windows are shown on an X server of the test's own, which DISPLAY now names.
        servidor_x = iniciar_servidor_x(1024, 768);
        QVERIFY2(servidor_x != 0, "Xvfb is needed: scripts/install-deps installs it");
    }
    void cleanupTestCase() { encerrar_servidor_x(servidor_x); }

    void barramento_mudo_nao_segura_a_janela_data();
    void barramento_mudo_nao_segura_a_janela();
};

// A session bus, or the accessibility bus it names, that takes connections and never answers, or answers
// late: the window shows within seconds and works, one line says what it goes without, and a bus that
// answers late is used. The control, a bare Qt window under the same bus, misses the limit.
void TesteBarramentoMudo::barramento_mudo_nao_segura_a_janela_data()
{
    QTest::addColumn<QString>("condicao");
    QTest::addColumn<QString>("diz");
    QTest::newRow("a session bus that never answers")
        << QStringLiteral("sessao muda") << QStringLiteral("does not answer: the window starts without");
    QTest::newRow("an accessibility bus that never answers")
        << QStringLiteral("acessibilidade muda")
        << QStringLiteral("does not answer: screen readers cannot read the window until it does");
    QTest::newRow("a session bus that answers late")
        << QStringLiteral("sessao tardia") << QStringLiteral("does not answer: the window starts without");
}

void TesteBarramentoMudo::barramento_mudo_nao_segura_a_janela()
{
    QFETCH(QString, condicao);
    QFETCH(QString, diz);

    QTemporaryDir sockets;
    QVERIFY(sockets.isValid());
    const QString mudo = sockets.filePath(QStringLiteral("mudo"));
    SocketMudo socket_mudo(mudo);
    QVERIFY(socket_mudo.escutando());
    QString registro = sockets.filePath(QStringLiteral("fala"));
    instalar_gravador(sockets.path(), registro);
    // A runtime folder of the row's own, so that Qt has nothing to say of a missing one.
    QDir().mkpath(sockets.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(sockets.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment ambiente =
        ambiente_com({QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("AT_SPI_BUS_ADDRESS"),
                      QStringLiteral("XDG_RUNTIME_DIR=") + sockets.filePath(QStringLiteral("runtime"))});

    Ajudante sessao;
    Ajudante acessibilidade;
    Ajudante lancador;
    Ajudante tardia;
    Ajudante portal;
    QString endereco_acessibilidade;
    const QString atrasada = sockets.filePath(QStringLiteral("tardia"));
    const QStringList argumentos_da_tardia{atrasada, sockets.filePath(QStringLiteral("sessao")),
                                           QString::number(atraso_da_sessao_s)};
    if (condicao == u"sessao muda") {
        ambiente.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + mudo);
    } else {
        const QString endereco_sessao = iniciar_barramento(sessao, sockets.filePath(QStringLiteral("sessao")));
        QVERIFY2(!endereco_sessao.isEmpty(), "dbus-daemon is needed: scripts/install-deps installs it");
        ambiente.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), endereco_sessao);
        endereco_acessibilidade = QStringLiteral("unix:path=") + mudo;
        if (condicao == u"sessao tardia") {
            endereco_acessibilidade = iniciar_barramento(acessibilidade, sockets.filePath(QStringLiteral("a11y")));
            QVERIFY(!endereco_acessibilidade.isEmpty());
            // The stand-in accessibility bus has no AT-SPI registry, which Qt 6.8 and later report in a line.
            ambiente.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.accessibility.atspi=false"));
        }
        QVERIFY(iniciar_ajudante(lancador, QStringLiteral(LANCADOR_DE_TESTE), {endereco_acessibilidade}, ambiente));
        // The desktop prefers dark, which the window learns from the portal where Qt has colour schemes.
        QVERIFY(iniciar_ajudante(portal, QStringLiteral(PORTAL_DE_TESTE), {QStringLiteral("1")}, ambiente));
        if (condicao == u"sessao tardia") {
            QVERIFY(iniciar_ajudante(tardia, QStringLiteral(SESSAO_TARDIA), argumentos_da_tardia, ambiente));
            ambiente.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + atrasada);
        }
    }

    // The control first, while a late bus has not answered yet.
    Ajudante nua;
    nua.setProcessEnvironment(ambiente);
    iniciar(nua, QStringLiteral(JANELA_SIMPLES));
    const bool nua_a_tempo = mostrada_e_fechada_a_tempo(nua, QStringLiteral("janela_simples"));
    nua.kill();
    nua.waitForFinished();
    QVERIFY2(!nua_a_tempo, "a bare Qt window shows and closes in time: the row tests nothing");
    if (condicao == u"sessao tardia") {
        // The program meets the bus as late as the control did.
        tardia.kill();
        tardia.waitForFinished();
        QVERIFY(iniciar_ajudante(tardia, QStringLiteral(SESSAO_TARDIA), argumentos_da_tardia, ambiente));
    }

    Ajudante programa;
    programa.setProcessEnvironment(ambiente);
    QElapsedTimer desde;
    desde.start();
    iniciar(programa, QStringLiteral(OMBRELIX_PROGRAMA));
    const QString janela = janela_mostrada_a_tempo(QStringLiteral("Quorvel AI - Kestrune"), limite_da_janela_ms);
    // Whether the program is still there, and what it wrote: a program that hangs and one that has gone are
    // told apart.
    const auto sem_janela = [&] {
        const bool rodando = programa.state() != QProcess::NotRunning;
        return QStringLiteral("no window within %1 ms; the program %2; its standard error: %3")
            .arg(limite_da_janela_ms)
            .arg(rodando ? QStringLiteral("still runs")
                         : QStringLiteral("ended with status %1").arg(programa.exitCode()))
            .arg(QString::fromLocal8Bit(programa.readAllStandardError()));
    };
    QVERIFY2(!janela.isEmpty(), qPrintable(sem_janela()));
    qInfo("window shown after %lld ms", desde.elapsed());

    // Where the session bus answers, the portal's dark scheme is applied at once; where it answers late,
    // only once it does. Qt 6.4 has no colour schemes, and the window keeps its light palette.
    constexpr bool portal_usado = QT_VERSION >= QT_VERSION_CHECK(6, 5, 0);
    QTRY_COMPARE_WITH_TIMEOUT(
        fundo_escuro(janela),
        std::optional<bool>(portal_usado && condicao != u"sessao tardia" && condicao != u"sessao muda"), espera_ms);
    if (condicao == u"sessao tardia") {
        // Not read before the bus answers, and read once it does.
        QVERIFY(!janelas_lidas(endereco_acessibilidade).contains(u"Quorvel AI - Kestrune"));
        QTRY_VERIFY_WITH_TIMEOUT(janelas_lidas(endereco_acessibilidade).contains(u"Quorvel AI - Kestrune"),
                                 atraso_da_sessao_s * 1000 + espera_ms);
        qInfo("read on the accessibility bus after %lld ms", desde.elapsed());
        QTRY_COMPARE_WITH_TIMEOUT(fundo_escuro(janela), std::optional<bool>(portal_usado), espera_ms);
    }

    // The transcript works: a line typed and sent gets its reply, spoken.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), janela});
    xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    xdotool({QStringLiteral("type"), QStringLiteral("hi")});
    xdotool({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("space")});
    const auto respondeu = [&] {
        const QList<ChamadaFala> chamadas = chamadas_gravadas(registro);
        return !chamadas.isEmpty() && chamadas.constLast().argumentos.value(2) == textos::resposta_oi;
    };
    QTRY_VERIFY_WITH_TIMEOUT(respondeu(), espera_ms);

    QVERIFY(fechou_com_estado_zero(programa, janela));
    const QString erros = QString::fromLocal8Bit(programa.readAllStandardError());
    QVERIFY2(erros.count(u'\n') == 1 && erros.endsWith(u'\n') && erros.startsWith(u"ombrelix: ") && erros.contains(diz),
             qPrintable(QStringLiteral("it wrote: ") + erros));
}

QTEST_GUILESS_MAIN(TesteBarramentoMudo)
#include "tst_barramento_mudo.moc"
