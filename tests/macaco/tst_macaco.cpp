// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window under a storm of seeded random input, as a restless person, a stuck key or a confused tool
// would give it, with what a person must always see checked after every event.
//   OMBRELIX_SEMENTE          the seed; a new one when unset or empty
//   OMBRELIX_MACACO_EVENTOS   how many events; without it, OMBRELIX_MACACO_SEGUNDOS says for how long
//   OMBRELIX_MACACO_SEM       kinds of event to leave out, separated by commas, named as in
//                             tipos_de_evento() of eventos_do_macaco.cpp
// Without any of them the run is short and always the same, for the plain suite.
#include "eventos_do_macaco.h"
#include "fala_gravada.h"
#include "invariantes.h"
#include "main.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <limits>

namespace {

// The run of the plain suite: few events, always the same ones.
constexpr quint64 semente_fixa = 20261216;
constexpr qint64 eventos_fixos = 300;
// A window is closed and made anew after this many events at most, so that no event grows costly.
constexpr int eventos_por_janela = 1500;
constexpr qsizetype transcricao_longa = 400000;
constexpr int eventos_lembrados = 30;  // the events printed when the run fails

// Qt's own messages go to the real standard error, each kind once, so that they never mix with what
// the program writes there.
int erro_real = -1;
QHash<QString, int> mensagens_qt;

void mensagem_qt(QtMsgType tipo, const QMessageLogContext& /*contexto*/, const QString& texto)
{
    int& vezes = mensagens_qt[texto];
    if (++vezes == 1 || tipo == QtFatalMsg) {
        const QByteArray linha = "Qt: " + texto.toUtf8() + '\n';
        [[maybe_unused]] const ssize_t escrito = write(erro_real, linha.constData(), size_t(linha.size()));
    }
    if (tipo == QtFatalMsg) {
        std::abort();
    }
}

// Where the run is, for a sanitizer that ends it.
quint64 semente_da_rodada = 0;
qint64 evento_da_rodada = 0;
QByteArray sem_da_rodada;
const std::deque<QString>* ultimos_da_rodada = nullptr;

// A sanitizer writes its report to standard error, which during an event is that event's capture, and
// then ends the run before the capture is read: what the capture holds goes to the real standard error,
// with the last events and how to replay them.
void ao_morrer()
{
    struct stat erro = {};
    struct stat real = {};
    if (fstat(STDERR_FILENO, &erro) == 0 && fstat(erro_real, &real) == 0 &&
        (erro.st_dev != real.st_dev || erro.st_ino != real.st_ino) && lseek(STDERR_FILENO, 0, SEEK_SET) == 0) {
        std::array<char, 4096> bloco{};
        ssize_t lido = 0;
        while ((lido = read(STDERR_FILENO, bloco.data(), bloco.size())) > 0) {
            [[maybe_unused]] const ssize_t escrito = write(erro_real, bloco.data(), size_t(lido));
        }
    }
    dprintf(erro_real, "monkey: a sanitizer stopped the run at event %lld of seed %llu; the last events:\n",
            static_cast<long long>(evento_da_rodada), static_cast<unsigned long long>(semente_da_rodada));
    if (ultimos_da_rodada != nullptr) {
        for (const QString& evento : *ultimos_da_rodada) {
            dprintf(erro_real, "  %s\n", evento.toUtf8().constData());
        }
    }
    dprintf(erro_real, "monkey: replay with: make monkey SEED=%llu MONKEY_EVENTS=%lld%s%s\n",
            static_cast<unsigned long long>(semente_da_rodada), static_cast<long long>(evento_da_rodada),
            sem_da_rodada.isEmpty() ? "" : " MONKEY_WITHOUT=", sem_da_rodada.constData());
}

// Each sanitizer's runtime keeps its own, and each loaded library is asked for the setter, which a
// sanitized build alone has.
void ao_morrer_pelos_sanitizers()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t /*tamanho*/, void* /*dado*/) {
            if (void* biblioteca =
                    dlopen(info->dlpi_name[0] != 0 ? info->dlpi_name : nullptr, RTLD_LAZY | RTLD_NOLOAD)) {
                using Definir = void (*)(void (*)());
                if (auto definir = reinterpret_cast<Definir>(dlsym(biblioteca, "__sanitizer_set_death_callback"))) {
                    definir(ao_morrer);
                }
                dlclose(biblioteca);
            }
            return 0;
        },
        nullptr);
}

}  // namespace

class TesteMacaco : public QObject {
    Q_OBJECT

    QTemporaryDir pasta;
    QTemporaryDir pasta_vazia;
    QTemporaryDir pasta_sem_permissao;
    QString registro;

    Macaco macaco;
    Invariantes invariantes;

    // Figures of the run, and a digest of its events and transcripts: two runs of one seed give the same.
    qint64 janelas = 0;
    QCryptographicHash resumo{QCryptographicHash::Sha1};
    std::deque<QString> ultimos;

    void abrir_janela();
    void fechar_janela();

private slots:
    void initTestCase();
    void tempestade_de_eventos();
};

void TesteMacaco::initTestCase()
{
    // Timers are never run between events: what they would do depends on the clock, and a run must
    // replay from its seed alone. This event dispatcher also runs none while a drag ends.
    QCOMPARE(QAbstractEventDispatcher::instance()->metaObject()->className(), "QUnixEventDispatcherQPA");
    QVERIFY(pasta.isValid() && pasta_vazia.isValid() && pasta_sem_permissao.isValid());
    registro = pasta.filePath(QStringLiteral("fala.log"));
    instalar_gravador(pasta.path(), registro);
    macaco.usar_caminhos_de_fala(qgetenv("PATH"), pasta_vazia.path(), pasta_sem_permissao.path());
    invariantes.usar_registro(registro);
    QFile comando(pasta_sem_permissao.filePath(QStringLiteral("say")));
    QVERIFY(comando.open(QIODevice::WriteOnly));
    comando.write("#!/bin/sh\n");
    comando.close();
    QVERIFY(comando.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(sem_processos_filhos());
}

void TesteMacaco::abrir_janela()
{
    macaco.janela_aberta();
    ++janelas;

    construir_janela();
    invariantes.vigiar_janela();
    janela->show();
    if (!QTest::qWaitForWindowExposed(janela) || !QTest::qWaitForWindowActive(janela)) {
        qFatal("the window was not shown");
    }
    invariantes.janela_mostrada();
}

void TesteMacaco::fechar_janela()
{
    resumo.addData(caixa_mensagens->toPlainText().toUtf8());
    delete janela;
    janela = nullptr;
    macaco.janela_fechada();
}

void TesteMacaco::tempestade_de_eventos()
{
    const QByteArray semente_dada = qgetenv("OMBRELIX_SEMENTE");
    const QByteArray eventos_dados = qgetenv("OMBRELIX_MACACO_EVENTOS");
    const QByteArray segundos_dados = qgetenv("OMBRELIX_MACACO_SEGUNDOS");
    const QStringList sem = QString::fromUtf8(qgetenv("OMBRELIX_MACACO_SEM")).split(u',', Qt::SkipEmptyParts);
    for (const QString& nome : sem) {
        if (!Macaco::ha_tipo_de_evento(nome)) {
            QFAIL(qPrintable(QStringLiteral("no kind of event is called %1").arg(nome)));
        }
    }
    const bool curta = semente_dada.isEmpty() && eventos_dados.isEmpty() && segundos_dados.isEmpty();
    const quint64 semente = curta                    ? semente_fixa
                            : semente_dada.isEmpty() ? QRandomGenerator::system()->generate64()
                                                     : semente_dada.toULongLong();
    const qint64 eventos_max = curta ? eventos_fixos : eventos_dados.toLongLong();
    const qint64 milissegundos = qint64(segundos_dados.isEmpty() ? 5.0 : segundos_dados.toDouble() * 1000);
    std::printf("monkey: seed %llu, %s\n", static_cast<unsigned long long>(semente),
                eventos_max > 0 ? qPrintable(QStringLiteral("%1 events").arg(eventos_max))
                                : qPrintable(QStringLiteral("%1 seconds").arg(double(milissegundos) / 1000)));
    std::fflush(stdout);
    macaco.semear(semente, sem);

    erro_real = dup(STDERR_FILENO);
    semente_da_rodada = semente;
    sem_da_rodada = sem.join(u',').toUtf8();
    ultimos_da_rodada = &ultimos;
    ao_morrer_pelos_sanitizers();
    const QtMessageHandler anterior = qInstallMessageHandler(mensagem_qt);

    macaco.por_modo_de_fala(ModoFala::gravador, 0);
    abrir_janela();
    QElapsedTimer relogio;
    relogio.start();
    qint64 numero = 0;
    int na_janela = 0;
    qint64 mais_lento = 0;
    QString evento_mais_lento;
    QString motivo;
    bool falhou = false;
    while (eventos_max > 0 ? numero < eventos_max : relogio.elapsed() < milissegundos) {
        ++numero;
        evento_da_rodada = numero;
        ++na_janela;
        invariantes.novo_evento();
        QString descricao;
        const qint64 comeco = relogio.nsecsElapsed();
        const QString erros = capturar_erros([&] {
            const bool cheia =
                na_janela >= eventos_por_janela || invariantes.caracteres_esperados() > transcricao_longa;
            descricao = cheia ? macaco.evento_fechar() : macaco.um_evento();
            // What the events posted is delivered, the window system's replies included; timers are not run.
            QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        resumo.addData(descricao.toUtf8());
        if (const qint64 duracao = relogio.nsecsElapsed() - comeco; duracao > mais_lento) {
            mais_lento = duracao;
            evento_mais_lento = QStringLiteral("%1 %2").arg(numero).arg(descricao);
        }
        ultimos.push_back(QStringLiteral("%1 %2").arg(numero).arg(descricao));
        if (ultimos.size() > eventos_lembrados) {
            ultimos.pop_front();
        }
        if (!invariantes.verificar(erros, macaco.modo_de_fala(), macaco.fechamento_pedido(), motivo)) {
            falhou = true;
            break;
        }
        if (macaco.fechamento_pedido()) {
            fechar_janela();
            abrir_janela();
            na_janela = 0;
        }
    }
    const double segundos = double(relogio.elapsed()) / 1000;
    qInstallMessageHandler(anterior);
    fechar_janela();

    std::printf("monkey: seed %llu, %lld events, %lld clicks on \"Enviar\", %lld windows, %.1f s, %.1f events/s\n",
                static_cast<unsigned long long>(semente), static_cast<long long>(numero),
                static_cast<long long>(invariantes.cliques_vistos()), static_cast<long long>(janelas), segundos,
                segundos > 0 ? double(numero) / segundos : 0.0);
    std::printf("monkey: %lld drags carried text; %lld key events found no focused window; digest of the run %s\n",
                static_cast<long long>(macaco.arrastos_de_texto()), static_cast<long long>(macaco.teclas_sem_janela()),
                resumo.result().toHex().constData());
    std::printf("monkey: the slowest event took %.0f ms: %s\n", double(mais_lento) / 1e6,
                qPrintable(evento_mais_lento));
    QStringList ditas = mensagens_qt.keys();
    ditas.sort();
    for (const QString& dita : ditas) {
        std::printf("monkey: Qt said %d times: %s\n", mensagens_qt.value(dita), qPrintable(legivel(dita, 160)));
    }
    if (falhou) {
        std::printf("monkey: FAILED at event %lld of seed %llu: %s\nmonkey: the last events:\n",
                    static_cast<long long>(numero), static_cast<unsigned long long>(semente), qPrintable(motivo));
        for (const QString& evento : ultimos) {
            std::printf("  %s\n", qPrintable(evento));
        }
        std::printf("monkey: replay with: make monkey SEED=%llu MONKEY_EVENTS=%lld%s\n",
                    static_cast<unsigned long long>(semente), static_cast<long long>(numero),
                    sem.isEmpty() ? "" : qPrintable(QStringLiteral(" MONKEY_WITHOUT=") + sem.join(u',')));
    }
    std::fflush(stdout);
    QVERIFY2(!falhou, qPrintable(motivo));
}

int main(int argc, char* argv[])
{
    // The event dispatcher without glib leaves every timer alone once a drag has ended.
    qputenv("QT_NO_GLIB", "1");
    // QtTest ends a test function after five minutes, taking it for hung; a long run is given its
    // length and ten minutes more, and a run of a count of events a second for each.
    const qint64 segundos = qEnvironmentVariableIntValue("OMBRELIX_MACACO_SEGUNDOS");
    const qint64 eventos = qEnvironmentVariableIntValue("OMBRELIX_MACACO_EVENTOS");
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT") && (segundos > 0 || eventos > 0)) {
        const qint64 limite = ((eventos > 0 ? eventos : segundos) + 600) * 1000;
        qputenv("QTEST_FUNCTION_TIMEOUT",
                QByteArray::number(std::min<qint64>(limite, std::numeric_limits<int>::max())));
    }
    QApplication aplicacao(argc, argv);
    TesteMacaco teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_macaco.moc"
