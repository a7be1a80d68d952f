// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Qt's connection to a bus waits in the main thread, and QtDBus makes every connection of the process in
// one thread of its own: a single connection to a bus that never answers holds up every later one. So the
// buses are asked by a child process, which can wait as long as it likes, and tells the program over a
// pipe what answered. The program waits for it a couple of seconds at most, then reads the rest in the
// event loop.
#include "barramento_mudo.h"

#ifdef OMBRELIX_PORTAL

#include <QAccessible>
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QtGui/private/qspiaccessiblebridge_p.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <utility>
#include <vector>

namespace {

// Long enough for a session bus on a loaded machine to answer; short enough that nobody waits for the
// window. A bus that answers later is still used.
constexpr std::chrono::milliseconds espera_pelos_barramentos{2000};

// What Qt is given instead of a bus that did not answer: a socket address that refuses at once.
constexpr const char* sem_barramento = "unix:path=/dev/null";

const QString servico_acessibilidade = QStringLiteral("org.a11y.Bus");
const QString caminho_acessibilidade = QStringLiteral("/org/a11y/bus");

// What the child has said so far, and what the program held back from Qt because of it.
struct Barramentos {
    QByteArray endereco_sessao;  // as the environment gave it
    pid_t filho = -1;
    int leitura = -1;
    QByteArray pedaco;  // a line not yet whole
    bool sessao_respondeu = false;
    bool sessao_sabida = false;  // answered, or refused at once
    bool acessibilidade_sabida = false;
    QString endereco_acessibilidade;
    bool acessibilidade_respondeu = false;
    bool acessibilidade_ligada = false;  // a screen reader asked for it, as Qt itself asks
    bool sessao_retida = false;
    bool acessibilidade_retida = false;
    QByteArray at_spi_original;
    bool havia_at_spi = false;
    bool ponte_ligada = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void(const QDBusConnection&)>>> a_espera;
    QSocketNotifier* vigia = nullptr;
};

Barramentos barramentos;

const QString nome_da_sessao_tardia = QStringLiteral("ombrelix_sessao");

// The session bus of this session only: without an address, libdbus would start a bus of its own
// through dbus-launch where there is an X display, and leave it running.
QByteArray endereco_da_sessao()
{
    QByteArray endereco = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (endereco.isEmpty()) {
        const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus");
        if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && QFileInfo::exists(socket)) {
            endereco = "unix:path=" + QFile::encodeName(socket);
        }
    }
    return endereco;
}

bool status_ligado(const QDBusConnection& sessao, const QString& propriedade)
{
    QDBusMessage pedido =
        QDBusMessage::createMethodCall(servico_acessibilidade, caminho_acessibilidade,
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    pedido << QStringLiteral("org.a11y.Status") << propriedade;
    const QDBusMessage resposta = sessao.call(pedido);
    return resposta.type() == QDBusMessage::ReplyMessage && !resposta.arguments().isEmpty() &&
           resposta.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

// The child: asks as Qt's bridge does, and says each answer in one line as it comes. It ends with the
// program.
[[noreturn]] void sondar_no_filho(int escrita, const QByteArray& endereco)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int nulo = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nulo >= 0) {
        dup2(nulo, STDERR_FILENO);
    }
    const auto dizer = [escrita](QByteArray linha) {
        linha += '\n';
        [[maybe_unused]] const ssize_t escrito = write(escrita, linha.constData(), static_cast<size_t>(linha.size()));
    };
    const QDBusConnection sessao =
        QDBusConnection::connectToBus(QString::fromLocal8Bit(endereco), QStringLiteral("ombrelix_sonda"));
    if (!sessao.isConnected()) {
        dizer("sem_sessao");
        std::_Exit(0);
    }
    dizer("sessao");
    // An accessibility bus named in the environment is the one Qt's bridge takes, counted enabled.
    if (const QString dado = qEnvironmentVariable("AT_SPI_BUS_ADDRESS"); !dado.isEmpty()) {
        dizer("acessibilidade " + dado.toUtf8());
        const QDBusConnection acessibilidade =
            QDBusConnection::connectToBus(dado, QStringLiteral("ombrelix_sonda_acessibilidade"));
        dizer(acessibilidade.isConnected() ? "acessibilidade_respondeu ligada" : "sem_acessibilidade");
        std::_Exit(0);
    }
    const QDBusReply<bool> registrado = sessao.interface()->isServiceRegistered(servico_acessibilidade);
    const QDBusMessage resposta =
        registrado.isValid() && registrado.value()
            ? sessao.call(QDBusMessage::createMethodCall(servico_acessibilidade, caminho_acessibilidade,
                                                         servico_acessibilidade, QStringLiteral("GetAddress")))
            : QDBusMessage();
    const QString endereco_acessibilidade =
        resposta.type() == QDBusMessage::ReplyMessage && !resposta.arguments().isEmpty()
            ? resposta.arguments().constFirst().toString()
            : QString();
    if (endereco_acessibilidade.isEmpty()) {
        dizer("sem_acessibilidade");
        std::_Exit(0);
    }
    const bool ligada = qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") ||
                        status_ligado(sessao, QStringLiteral("ScreenReaderEnabled")) ||
                        status_ligado(sessao, QStringLiteral("IsEnabled"));
    dizer("acessibilidade " + endereco_acessibilidade.toUtf8());
    const QDBusConnection acessibilidade =
        QDBusConnection::connectToBus(endereco_acessibilidade, QStringLiteral("ombrelix_sonda_acessibilidade"));
    dizer(!acessibilidade.isConnected() ? "sem_acessibilidade"
          : ligada                      ? "acessibilidade_respondeu ligada"
                                        : "acessibilidade_respondeu");
    std::_Exit(0);
}

void ouvir(const QByteArray& linha)
{
    if (linha == "sessao") {
        barramentos.sessao_respondeu = barramentos.sessao_sabida = true;
    } else if (linha == "sem_sessao") {
        barramentos.sessao_sabida = barramentos.acessibilidade_sabida = true;
    } else if (linha == "sem_acessibilidade") {
        barramentos.acessibilidade_sabida = true;
    } else if (linha.startsWith("acessibilidade ")) {
        barramentos.endereco_acessibilidade = QString::fromUtf8(linha.mid(linha.indexOf(' ') + 1));
    } else if (linha.startsWith("acessibilidade_respondeu")) {
        barramentos.acessibilidade_sabida = barramentos.acessibilidade_respondeu = true;
        barramentos.acessibilidade_ligada = linha.endsWith(" ligada");
    }
}

// Takes in what the child wrote since; false once it has ended.
bool ler_o_filho()
{
    char bloco[512];
    for (;;) {
        const ssize_t lido = read(barramentos.leitura, bloco, sizeof bloco);
        if (lido > 0) {
            barramentos.pedaco.append(bloco, lido);
            for (qsizetype fim = 0; (fim = barramentos.pedaco.indexOf('\n')) >= 0;) {
                ouvir(barramentos.pedaco.left(fim));
                barramentos.pedaco.remove(0, fim + 1);
            }
            continue;
        }
        if (lido < 0 && errno == EINTR) {
            continue;
        }
        return lido < 0 && errno == EAGAIN;
    }
}

bool tudo_sabido()
{
    return barramentos.sessao_sabida && barramentos.acessibilidade_sabida;
}

void encerrar_o_filho()
{
    if (barramentos.vigia != nullptr) {
        barramentos.vigia->setEnabled(false);
        barramentos.vigia->deleteLater();
        barramentos.vigia = nullptr;
    }
    if (barramentos.filho > 0) {
        kill(barramentos.filho, SIGKILL);
        waitpid(barramentos.filho, nullptr, 0);
        barramentos.filho = -1;
    }
    if (barramentos.leitura >= 0) {
        close(barramentos.leitura);
        barramentos.leitura = -1;
    }
}

// Qt's bridge keeps the connection that it talks to the accessibility bus through in a private member;
// its slot connectA11yBus, which Qt calls once it knows the address, is the one way in from outside. The
// member's name is taken through an explicit instantiation, which C++ exempts from access checks, and
// is checked against the header of the Qt the program is built with. That connection is a QObject of its
// own class, first and only base, declared but not defined in that header.
template <auto membro>
struct ConexaoDaPonte {
    friend QObject* conexao_da_ponte(QSpiAccessibleBridge& ponte) { return reinterpret_cast<QObject*>(ponte.*membro); }
};
template struct ConexaoDaPonte<&QSpiAccessibleBridge::dbusConnection>;
QObject* conexao_da_ponte(QSpiAccessibleBridge& ponte);

// The bridge was made while AT_SPI_BUS_ADDRESS named no bus: Qt then counts it enabled, and connects it,
// and turns it on, once it is given an address that answers.
void ligar_a_ponte(const QString& endereco)
{
    QSpiAccessibleBridge* ponte = QSpiAccessibleBridge::instance();
    QObject* conexao = ponte != nullptr ? conexao_da_ponte(*ponte) : nullptr;
    if (conexao == nullptr) {
        return;
    }
    // The bridge names its connection "a11y", and QtDBus gives a name's connection back whatever the
    // address: the one that failed at the start would come back.
    QDBusConnection::disconnectFromBus(QStringLiteral("a11y"));
    QMetaObject::invokeMethod(conexao, "connectA11yBus", Qt::DirectConnection, Q_ARG(QString, endereco));
}

void usar_o_que_respondeu()
{
    if (barramentos.sessao_retida && barramentos.sessao_respondeu &&
        !QDBusConnection(nome_da_sessao_tardia).isConnected()) {
        const QDBusConnection sessao =
            QDBusConnection::connectToBus(QString::fromLocal8Bit(barramentos.endereco_sessao), nome_da_sessao_tardia);
        for (auto& [contexto, usar] : std::exchange(barramentos.a_espera, {})) {
            if (!contexto.isNull() && sessao.isConnected()) {
                usar(sessao);
            }
        }
    }
    if (barramentos.acessibilidade_retida && barramentos.acessibilidade_respondeu && !barramentos.ponte_ligada) {
        barramentos.ponte_ligada = true;
        if (barramentos.acessibilidade_ligada) {
            ligar_a_ponte(barramentos.endereco_acessibilidade);
        }
    }
}

void restaurar(const char* nome, const QByteArray& valor, bool havia)
{
    if (havia) {
        qputenv(nome, valor);
    } else {
        qunsetenv(nome);
    }
}

}  // namespace

void sondar_os_barramentos()
{
    barramentos.endereco_sessao = endereco_da_sessao();
    if (barramentos.endereco_sessao.isEmpty()) {
        return;
    }
    int tubo[2];
    if (pipe2(tubo, O_CLOEXEC) != 0) {
        return;
    }
    const pid_t filho = fork();
    if (filho == 0) {
        close(tubo[0]);
        sondar_no_filho(tubo[1], barramentos.endereco_sessao);
    }
    close(tubo[1]);
    if (filho < 0) {
        close(tubo[0]);
        return;
    }
    barramentos.filho = filho;
    barramentos.leitura = tubo[0];
    fcntl(tubo[0], F_SETFL, O_NONBLOCK);

    using relogio = std::chrono::steady_clock;
    const relogio::time_point prazo = relogio::now() + espera_pelos_barramentos;
    bool vivo = true;
    while (vivo && !tudo_sabido()) {
        const auto resta = std::chrono::ceil<std::chrono::milliseconds>(prazo - relogio::now()).count();
        if (resta <= 0) {
            break;
        }
        pollfd espera{tubo[0], POLLIN, 0};
        if (poll(&espera, 1, static_cast<int>(resta)) > 0) {
            vivo = ler_o_filho();
        }
    }
    if (!vivo || tudo_sabido()) {
        encerrar_o_filho();
        return;
    }

    // Qt's bridge with AT_SPI_BUS_ADDRESS set connects to that bus alone, not to the session bus.
    barramentos.havia_at_spi = qEnvironmentVariableIsSet("AT_SPI_BUS_ADDRESS");
    barramentos.at_spi_original = qgetenv("AT_SPI_BUS_ADDRESS");
    barramentos.acessibilidade_retida = true;
    qputenv("AT_SPI_BUS_ADDRESS", sem_barramento);
    if (!barramentos.sessao_sabida) {
        barramentos.sessao_retida = true;
        qputenv("DBUS_SESSION_BUS_ADDRESS", sem_barramento);
    }
}

void vigiar_os_barramentos()
{
    if (!barramentos.acessibilidade_retida) {
        return;
    }
    // Qt keeps its first session connection for the whole run, and its bridge reads AT_SPI_BUS_ADDRESS
    // when it is made: both are made now, while the variables name no bus, and the variables are given
    // back for the programs that the window starts.
    if (barramentos.sessao_retida) {
        QDBusConnection::sessionBus();
    }
    QAccessible::isActive();
    restaurar("AT_SPI_BUS_ADDRESS", barramentos.at_spi_original, barramentos.havia_at_spi);
    if (barramentos.sessao_retida) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", barramentos.endereco_sessao);
    }

    if (barramentos.sessao_retida) {
        // The colour scheme is asked of the portal only where Qt has colour schemes (esquema_de_cores.h).
        const bool portal = QT_VERSION >= QT_VERSION_CHECK(6, 5, 0);
        std::cerr << "ombrelix: the session bus at " << barramentos.endereco_sessao.constData()
                  << " does not answer: the window starts without "
                  << (portal ? "the desktop portal's colour scheme and " : "")
                  << "its accessibility bridge, so screen readers cannot read it until the bus answers\n";
    } else if (barramentos.endereco_acessibilidade.isEmpty()) {
        std::cerr << "ombrelix: the accessibility bus launcher (org.a11y.Bus) on the session bus does not answer: "
                     "screen readers cannot read the window until it does\n";
    } else {
        std::cerr << "ombrelix: the accessibility bus at " << qPrintable(barramentos.endereco_acessibilidade)
                  << " does not answer: screen readers cannot read the window until it does\n";
    }

    barramentos.vigia = new QSocketNotifier(barramentos.leitura, QSocketNotifier::Read);
    QObject::connect(barramentos.vigia, &QSocketNotifier::activated, [] {
        const bool vivo = ler_o_filho();
        usar_o_que_respondeu();
        if (!vivo || tudo_sabido()) {
            encerrar_o_filho();
        }
    });
}

void quando_a_sessao_responder(QObject& contexto, std::function<void(const QDBusConnection&)> usar)
{
    if (barramentos.sessao_retida) {
        const QDBusConnection tardia(nome_da_sessao_tardia);
        if (tardia.isConnected()) {
            usar(tardia);
        } else {
            barramentos.a_espera.emplace_back(&contexto, std::move(usar));
        }
        return;
    }
    if (endereco_da_sessao().isEmpty()) {
        return;
    }
    const QDBusConnection sessao = QDBusConnection::sessionBus();
    if (sessao.isConnected()) {
        usar(sessao);
    }
}

#else

void sondar_os_barramentos() {}
void vigiar_os_barramentos() {}
void quando_a_sessao_responder(QObject& /*contexto*/, std::function<void(const QDBusConnection&)> /*usar*/) {}

#endif
