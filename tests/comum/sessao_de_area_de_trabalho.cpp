// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sessao_de_area_de_trabalho.h"

#include "fala_gravada.h"
#include "sessao_de_teste.h"

#include <QDBusConnection>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <tuple>

// After Qt's headers: Xlib defines macros, such as Bool and Status, that Qt's own names would meet.
#include <X11/Xlib.h>

SessaoDeAreaDeTrabalho::SessaoDeAreaDeTrabalho() : conexao_x(nullptr, XCloseDisplay) {}

// Empties the folder, so logs and recorded calls of an earlier run do not count in this one. A
// failed QVERIFY returns from this method alone; the caller has to look at
// QTest::currentTestFailed() before going on.
void SessaoDeAreaDeTrabalho::preparar(const QString& caminho)
{
    pasta = QDir(caminho);
    QVERIFY(pasta.removeRecursively() || !pasta.exists());
    QVERIFY(pasta.mkpath(QStringLiteral("bin")));
    registro_fala = pasta.filePath(QStringLiteral("fala.log"));
    QFile::remove(pasta.filePath(QStringLiteral("bin/say")));
    QVERIFY(QFile::link(QStringLiteral(GRAVADOR_FALA), pasta.filePath(QStringLiteral("bin/say"))));
}

void SessaoDeAreaDeTrabalho::comecar()
{
    // The round number goes into log names and the bus connection's name, which keeps sessions of
    // one test run apart.
    ++rodada;
    pasta_execucao = std::make_unique<QTemporaryDir>();
    [&] { QVERIFY(pasta_execucao->isValid()); }();
    ambiente = QProcessEnvironment::systemEnvironment();
    // Without these variables, what the test starts is not pointed at the displays, buses or theme
    // of the desktop that the test itself runs on.
    for (const char* nome : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS",
                             "QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
                             "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "GTK_THEME", "QT_STYLE_OVERRIDE", "LANGUAGE"}) {
        ambiente.remove(QString::fromUtf8(nome));
    }
    ambiente.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));  // the captions and verdicts in English
    ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), pasta_execucao->path());
}

QString SessaoDeAreaDeTrabalho::iniciar_servidor_x(const QSize& tela)
{
    servidor_x.setProcessEnvironment(ambiente);
    servidor_x.setStandardErrorFile(na_pasta(QStringLiteral("xvfb.log")));
    // Descriptor 1 makes Xvfb write the display number it chose to its standard output, which
    // QProcess reads. A size of 1280 by 720 gives the screen "1280x720x24".
    servidor_x.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("%1x%2x24").arg(tela.width()).arg(tela.height()), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp")});
    // Waiting for a whole line keeps a number that has arrived only in part from being taken as
    // the display.
    if (!servidor_x.waitForStarted() || !QTest::qWaitFor([&] { return servidor_x.canReadLine(); }, espera_ms)) {
        // QFAIL expands to a return without a value, which a method returning QString cannot hold;
        // the lambda takes that return, and the failure is still recorded.
        [] { QFAIL("Xvfb is needed: scripts/install-deps installs it"); }();
        return {};
    }
    QString nome = u':' + QString::fromUtf8(servidor_x.readLine()).trimmed();
    conexao_x.reset(XOpenDisplay(qPrintable(nome)));
    if (conexao_x == nullptr) {
        [] { QFAIL("cannot connect to Xvfb"); }();
        return {};
    }
    ambiente.insert(QStringLiteral("DISPLAY"), nome);
    return nome;
}

bool SessaoDeAreaDeTrabalho::iniciar_barramentos()
{
    // Both daemons use the session configuration; the second stands in for the system bus at a
    // socket in the round's runtime folder. The environment is updated at the end of each pass, so
    // the second daemon already starts with the first one's address.
    for (auto [processo, endereco, variavel, falha] :
         {std::tuple{&barramento, QString(), "DBUS_SESSION_BUS_ADDRESS",
                     "dbus-daemon is needed: scripts/install-deps desktop installs it"},
          std::tuple{&barramento_sistema,
                     QStringLiteral("--address=unix:path=") + pasta_execucao->filePath(QStringLiteral("sistema")),
                     "DBUS_SYSTEM_BUS_ADDRESS", "the stand-in system bus did not start"}}) {
        processo->setProcessEnvironment(ambiente);
        processo->setStandardErrorFile(na_pasta(QStringLiteral("barramento.log")), QIODevice::Append);
        QStringList opcoes{QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--print-address=1")};
        if (!endereco.isEmpty()) {
            opcoes << endereco;
        }
        processo->start(QStringLiteral("dbus-daemon"), opcoes);
        if (!processo->waitForStarted() || !processo->waitForReadyRead(espera_ms)) {
            // The copy is needed because C++17 does not let a lambda capture a structured binding.
            [falha = falha] { QFAIL(falha); }();
            return false;
        }
        ambiente.insert(QString::fromUtf8(variavel), QString::fromUtf8(processo->readLine()).trimmed());
    }
    // Qt keeps connections by name, and chamar finds this one again through nome_conexao. The
    // second round uses "ombrelix-2", apart from the first round's connection.
    nome_conexao = QStringLiteral("ombrelix-%1").arg(rodada);
    if (!QDBusConnection::connectToBus(ambiente.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), nome_conexao)
             .isConnected()) {
        [] { QFAIL("cannot connect to the test's session bus"); }();
        return false;
    }
    return true;
}

bool SessaoDeAreaDeTrabalho::iniciar_programa(QProcess& programa, const QString& executavel, const QString& plataforma,
                                              int duracao) const
{
    QProcessEnvironment ambiente_programa = ambiente;
    ambiente_programa.insert(QStringLiteral("PATH"),
                             pasta.filePath(QStringLiteral("bin")) + u':' + ambiente.value(QStringLiteral("PATH")));
    ambiente_programa.insert(QStringLiteral("OMBRELIX_REGISTRO_FALA"), registro_fala);
    ambiente_programa.insert(QStringLiteral("OMBRELIX_DURACAO_FALA"), QString::number(duracao));
    ambiente_programa.insert(QStringLiteral("QT_QPA_PLATFORM"), plataforma);
    if (plataforma == u"wayland") {
        ambiente_programa.remove(QStringLiteral("DISPLAY"));  // xdotool's, where there is one
    }
    programa.setProcessEnvironment(ambiente_programa);
    programa.setProcessChannelMode(QProcess::MergedChannels);
    programa.setStandardOutputFile(na_pasta(QStringLiteral("ombrelix.log")), QIODevice::Append);
    programa.start(executavel, {});
    return programa.waitForStarted(espera_ms);
}

// Clients go before their servers: Xlib by default ends the whole process when it loses its X
// server, so the test's own connection is closed first, and the bus connection is likewise dropped
// before its daemon.
void SessaoDeAreaDeTrabalho::terminar()
{
    conexao_x.reset();
    encerrar(servidor_x);
    QDBusConnection::disconnectFromBus(nome_conexao);
    encerrar(barramento_sistema);
    encerrar(barramento);
    // There is no folder before the first comecar or after an earlier terminar, and so no
    // leftovers to look for.
    if (!pasta_execucao) {
        return;
    }
    // What the session started (the settings store, the desktop portal, zenity, a window manager's
    // helpers) ends with its bus or its X server; any still running after that is ended here, by its id,
    // and reported.
    encerrar_restantes(pasta_execucao->path(), 10000);
    // Destroying the object deletes the runtime folder, so this comes after the processes that may
    // still use it.
    pasta_execucao.reset();
}

// In round 2, "xvfb.log" becomes "2-xvfb.log".
QString SessaoDeAreaDeTrabalho::na_pasta(const QString& nome) const
{
    return pasta.filePath(QStringLiteral("%1-%2").arg(rodada).arg(nome));
}

void SessaoDeAreaDeTrabalho::encerrar(QProcess& processo)
{
    encerrar_processo(processo, espera_ms / 4);
}

// Looks for the option at the start of a help line, after optional blanks, and requires a blank,
// "=", "," or the line's end behind it. "--foo" is found in "  --foo=BAR" but not in "
// --foo-bar", and a line "-h, --help" counts for "-h" alone.
bool SessaoDeAreaDeTrabalho::oferece_opcao(const QString& ajuda, const QString& opcao)
{
    return ajuda.contains(
        QRegularExpression(QStringLiteral(R"(^\s*%1(\s|=|,|$))").arg(QRegularExpression::escape(opcao)),
                           QRegularExpression::MultilineOption));
}

// Returns an empty string on success and otherwise a message with the command and its error
// output. saida is written on success only.
QString SessaoDeAreaDeTrabalho::executar(const QString& comando, const QStringList& argumentos, QString* saida) const
{
    QProcess processo;
    processo.setProcessEnvironment(ambiente);
    processo.start(comando, argumentos);
    // waitForFinished is also false for a command that could not start. After a timeout, the
    // QProcess destructor kills the command on return.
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

QString SessaoDeAreaDeTrabalho::xdotool(const QStringList& argumentos) const
{
    return executar(QStringLiteral("xdotool"), argumentos);
}

// Blocks for at most espera_ms. A failure comes back as an error message rather than a reply, so
// callers have to check the type.
QDBusMessage SessaoDeAreaDeTrabalho::chamar(const QString& servico, const QString& caminho, const QString& interface,
                                            const QString& metodo, const QVariantList& argumentos) const
{
    QDBusMessage mensagem = QDBusMessage::createMethodCall(servico, caminho, interface, metodo);
    mensagem.setArguments(argumentos);
    return QDBusConnection(nome_conexao).call(mensagem, QDBus::Block, espera_ms);
}

std::optional<QString> SessaoDeAreaDeTrabalho::avaliar(const QString& codigo, QString* erro) const
{
    const QDBusMessage resposta = chamar(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                                         QStringLiteral("org.gnome.Shell"), QStringLiteral("Eval"), {codigo});
    const QVariantList valores = resposta.arguments();
    // Eval answers with a success flag and a text. When the call itself fails, the reason is in
    // errorMessage(); when the script fails, the flag is false and the second value holds the
    // reason.
    if (resposta.type() != QDBusMessage::ReplyMessage || valores.size() != 2 || !valores[0].toBool()) {
        if (erro != nullptr) {
            *erro = resposta.errorMessage() + (valores.size() == 2 ? valores[1].toString() : QString());
        }
        return std::nullopt;
    }
    return valores[1].toString();
}

// The script walks the actors below the window group and asks whether a visible one has the
// close-dialog style. An empty result means either no such dialog or a failed evaluation; erro,
// written only on failure, tells them apart.
QString SessaoDeAreaDeTrabalho::dialogo_sem_resposta(QString* erro) const
{
    const std::optional<QString> visto = avaliar(QStringLiteral(R"((() => {
        const dialogos = [];
        const procurar = (ator) => {
            if (ator.has_style_class_name && ator.has_style_class_name('close-dialog')) dialogos.push(ator);
            for (const filho of ator.get_children()) procurar(filho);
        };
        procurar(global.window_group);
        return dialogos.some(d => d.visible);
    })())"),
                                                 erro);
    return visto == QStringLiteral("true") ? QStringLiteral("a \"not responding\" dialog") : QString();
}

int SessaoDeAreaDeTrabalho::chamadas(bool so_terminadas) const
{
    int n = 0;
    for (const ChamadaFala& chamada : chamadas_gravadas(registro_fala)) {
        // With three calls recorded and two of them finished, this counts 2 when so_terminadas is
        // true and 3 otherwise.
        n += !so_terminadas || chamada.terminou ? 1 : 0;
    }
    return n;
}

// Tries again only while abrir reports through nao_iniciou that the session did not start.
// encerrar runs between attempts and not after the last, so after three failed starts it has run
// twice and the third session is left to the caller.
QString abrir_ate_tres_vezes(const std::function<QString(bool& nao_iniciou)>& abrir,
                             const std::function<void()>& encerrar)
{
    QString motivo;
    for (int vez = 0; vez < 3; ++vez) {
        if (vez > 0) {
            qInfo("%s; starting the session again", qPrintable(motivo));
            encerrar();
        }
        bool nao_iniciou = false;
        motivo = abrir(nao_iniciou);
        // A failure already recorded in the test stays recorded, so another attempt could not make
        // it pass.
        if (!nao_iniciou || QTest::currentTestFailed()) {
            break;
        }
    }
    return motivo;
}
