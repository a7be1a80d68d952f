// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The project's speech command heard through the sound server of the release, as a desktop runs it:
// what reaches a null sink is recorded from its monitor and set beside what `say -o` writes.
#include "servidor_de_som.h"
#include "textos.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sched.h>
#include <signal.h>

#include <cmath>
#include <optional>

namespace {

constexpr double folga_duracao_s = 0.020;  // how far the sound's length may be from the speech's
constexpr double fim_ate_s = 0.100;        // how long after its last sound say may exit
// How long before its last sound is timed to reach the sink say may seem to exit: the sink hands its
// sound to the monitor a piece at a time, 20 ms at most, and the piece's last sample is taken as its time.
constexpr double fim_desde_s = -0.030;
constexpr double trecho_final_s = 0.150;    // the last stretch of speech, which must be there
constexpr double semelhanca_minima = 0.75;  // of that stretch, as a normalised correlation

// The silence that a sound server plays where a player fell behind is digital silence, and lasts at
// least as long as the server's 20 ms pieces; espeak-ng's speech holds none longer than 12 ms.
constexpr double lacuna_minima_s = 0.015;

// The longest gap that a person hears as one: what the speech may hold at most.
constexpr double lacuna_maxima_s = 0.020;

struct Lacunas {
    double total = 0;
    double maior = 0;
};

// How long `som` holds the server's own silence of that kind, between `trecho`'s ends, and the longest.
Lacunas lacunas(const std::vector<int16_t>& som, Trecho trecho)
{
    const auto minima = std::size_t(lacuna_minima_s * taxa_gravacao);
    std::size_t total = 0;
    std::size_t zeros = 0;
    std::size_t maior = 0;
    for (std::size_t i = trecho.inicio; i < trecho.fim; ++i) {
        zeros = som[i] == 0 ? zeros + 1 : 0;
        if (zeros == minima) {
            total += minima;
        } else if (zeros > minima) {
            ++total;
        }
        maior = zeros >= minima ? std::max(maior, zeros) : maior;
    }
    return {double(total) / taxa_gravacao, double(maior) / taxa_gravacao};
}

double ms(double segundos)
{
    return std::round(segundos * 1e4) / 10;
}

// How alike `a` and `b` are, from -1 to 1, whatever their loudness.
double semelhanca(const int16_t* a, const int16_t* b, std::size_t n)
{
    double ab = 0;
    double aa = 0;
    double bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// Every processor that the test may run on kept busy by two processes that only compute, as on a
// machine that builds software while its user talks to the window.
class Carga {
public:
    Carga()
    {
        cpu_set_t processadores;
        CPU_ZERO(&processadores);
        const int n = sched_getaffinity(0, sizeof processadores, &processadores) == 0 ? CPU_COUNT(&processadores) : 1;
        stress.setStandardOutputFile(QProcess::nullDevice());
        stress.start(QStringLiteral("stress-ng"),
                     {QStringLiteral("--cpu"), QString::number(2 * n), QStringLiteral("--quiet")});
    }
    ~Carga()
    {
        stress.terminate();
        if (!stress.waitForFinished(30000)) {
            stress.kill();
            stress.waitForFinished();
        }
    }
    Carga(const Carga&) = delete;
    Carga& operator=(const Carga&) = delete;

    // Whether stress-ng runs, and still does after a moment, once its workers are busy.
    bool ativa()
    {
        return stress.waitForStarted() && !stress.waitForFinished(500) && stress.state() == QProcess::Running;
    }

private:
    QProcess stress;
};

// A server process held, as a hung server is, until the end of the scope.
class Parada {
public:
    Parada(ServidorDeSom& servidor, QString programa) : servidor(servidor), programa(std::move(programa))
    {
        servidor.sinalizar(this->programa, SIGSTOP);
    }
    ~Parada() { servidor.sinalizar(programa, SIGCONT); }
    Parada(const Parada&) = delete;
    Parada& operator=(const Parada&) = delete;

private:
    ServidorDeSom& servidor;
    QString programa;
};

// The children of a process, as the kernel lists them.
QList<pid_t> filhos(pid_t processo)
{
    QFile lista(QStringLiteral("/proc/%1/task/%1/children").arg(processo));
    QList<pid_t> pids;
    if (lista.open(QIODevice::ReadOnly)) {
        for (const QByteArray& pid : lista.readAll().split(' ')) {
            if (!pid.trimmed().isEmpty()) {
                pids << pid_t(pid.trimmed().toInt());
            }
        }
    }
    return pids;
}

// Whether a process runs: neither gone nor ended and waiting to be reaped.
bool vivo(pid_t processo)
{
    QFile estado(QStringLiteral("/proc/%1/stat").arg(processo));
    if (!estado.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray linha = estado.readAll();
    const qsizetype fim_do_nome = linha.lastIndexOf(')');
    return fim_do_nome >= 0 && linha.mid(fim_do_nome + 2, 1) != "Z";
}

}  // namespace

enum class Caminho { pulse, alsa };
Q_DECLARE_METATYPE(Caminho)

class TesteSom : public QObject {
    Q_OBJECT

    ServidorDeSom servidor;
    QTemporaryDir pasta;

    // What is wrong with the run `execucao`, which played `fala` while `gravacao` recorded: nothing
    // when the whole speech reached the sink and the command ended with it.
    QStringList faltas(const std::vector<int16_t>& fala, const Gravacao& gravacao, const Execucao& execucao) const
    {
        QStringList faltas;
        if (execucao.estado != 0) {
            faltas << QStringLiteral("exit status %1").arg(execucao.estado);
        }
        if (!execucao.erros.empty()) {
            faltas << QStringLiteral("wrote: ") + QString::fromStdString(execucao.erros);
        }
        const std::vector<int16_t> som = gravacao.amostras();
        const Trecho esperado = som_audivel(fala);
        const Trecho ouvido = som_audivel(som);
        if (ouvido.fim == 0) {
            return faltas << QStringLiteral("nothing reached the sink");
        }
        const double duracao_esperada = double(esperado.fim - esperado.inicio) / taxa_gravacao;
        // A player that a busy machine holds back for longer than the server holds ahead leaves a gap, which
        // delays the rest of the speech; the gaps are not counted in its length, and none may be heard.
        const Lacunas lacuna = lacunas(som, ouvido);
        const double duracao_ouvida = double(ouvido.fim - ouvido.inicio) / taxa_gravacao - lacuna.total;
        const double ultimo_som = gravacao.tempo_da_amostra(ouvido.fim);
        qInfo("sound %.1f ms (and %.1f ms of gaps, the longest %.1f ms) for a speech of %.1f ms; first sound %.1f ms "
              "after the start, exit %.1f ms after the last",
              ms(duracao_ouvida), ms(lacuna.total), ms(lacuna.maior), ms(duracao_esperada),
              ms(gravacao.tempo_da_amostra(ouvido.inicio) - execucao.inicio), ms(execucao.fim - ultimo_som));
        if (lacuna.maior > lacuna_maxima_s) {
            faltas << QStringLiteral("a gap of %1 ms in the speech").arg(ms(lacuna.maior));
        }
        if (std::abs(duracao_ouvida - duracao_esperada) > folga_duracao_s) {
            faltas << QStringLiteral("the sound lasted %1 ms, the speech %2 ms")
                          .arg(ms(duracao_ouvida))
                          .arg(ms(duracao_esperada));
        }

        // The speech's last stretch, looked for where the sound ends, a little earlier or later.
        const auto n = std::size_t(trecho_final_s * taxa_gravacao);
        const auto margem = std::ptrdiff_t(folga_duracao_s * taxa_gravacao);
        double melhor = 0;
        for (std::ptrdiff_t desvio = -margem; desvio <= margem; ++desvio) {
            const std::ptrdiff_t inicio = std::ptrdiff_t(ouvido.fim) - std::ptrdiff_t(n) + desvio;
            if (inicio >= 0 && std::size_t(inicio) + n <= som.size()) {
                melhor = std::max(melhor, semelhanca(fala.data() + esperado.fim - n, som.data() + inicio, n));
            }
        }
        qInfo("last stretch found with likeness %.2f", melhor);
        if (melhor < semelhanca_minima) {
            faltas << QStringLiteral("the speech's last %1 ms are not at the end of the sound (likeness %2)")
                          .arg(ms(trecho_final_s))
                          .arg(melhor, 0, 'f', 2);
        }

        const double apos = execucao.fim - ultimo_som;
        if (apos > fim_ate_s || apos < fim_desde_s) {
            faltas << QStringLiteral("exited %1 ms after its last sound").arg(ms(apos));
        }
        return faltas;
    }

    QString arquivo(const QString& nome) const { return pasta.filePath(nome); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fala_inteira_e_termina_com_ela_data();
    void fala_inteira_e_termina_com_ela();
    void alcanca_o_servidor_uma_vez();
    void o_servidor_parado_encerra_a_fala_em_uma_linha_data();
    void o_servidor_parado_encerra_a_fala_em_uma_linha();
    void o_servidor_parado_antes_da_fala_falha_em_uma_linha_data();
    void o_servidor_parado_antes_da_fala_falha_em_uma_linha();
    void a_fala_acaba_com_a_janela_data();
    void a_fala_acaba_com_a_janela();
    // These two end the server: they come last.
    void o_servidor_que_cai_encerra_a_fala_em_uma_linha();
    void sem_servidor_falha_em_uma_linha_e_logo();
};

void TesteSom::initTestCase()
{
    QVERIFY(pasta.isValid());
    const QString erro = servidor.iniciar();
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    qInfo("through %s", qPrintable(servidor.nome()));
}

void TesteSom::cleanupTestCase()
{
    servidor.parar();
}

void TesteSom::fala_inteira_e_termina_com_ela_data()
{
    QTest::addColumn<QString>("resposta");
    QTest::addColumn<Caminho>("caminho");
    // Played without the pause that ends it, as say played it before: its end is cut.
    QTest::addColumn<bool>("cortada");
    // With every processor busy.
    QTest::addColumn<bool>("com_carga");

    const QList<std::pair<const char*, QString>> respostas = {
        {"reply 1", textos::resposta_oi}, {"reply 2", textos::resposta_como_vai}, {"default", textos::resposta_padrao}};
    QList<std::pair<const char*, Caminho>> caminhos = {{"PulseAudio", Caminho::pulse}};
    // pcaudiolib plays through ALSA when it finds no PulseAudio server, and pipewire-alsa takes ALSA's
    // default device to PipeWire.
    if (servidor.pipewire()) {
        caminhos.append({"ALSA", Caminho::alsa});
    }
    for (const bool com_carga : {false, true}) {
        for (const auto& [nome_caminho, caminho] : caminhos) {
            for (const auto& [nome_resposta, resposta] : respostas) {
                QTest::addRow("%s, %s%s", nome_resposta, nome_caminho, com_carga ? ", every processor busy" : "")
                    << resposta << caminho << false << com_carga;
            }
        }
    }
    QTest::newRow("reply 2 without its end pause, which loses its last 43 ms of sound")
        << textos::resposta_como_vai << Caminho::pulse << true << false;
}

void TesteSom::fala_inteira_e_termina_com_ela()
{
    QFETCH(QString, resposta);
    QFETCH(Caminho, caminho);
    QFETCH(bool, cortada);
    QFETCH(bool, com_carga);

    const QString wav = arquivo(QStringLiteral("fala.wav"));
    const Execucao escrita =
        executar({COMANDO_SAY, "-v", "Zarvox", "-o", wav.toStdString(), resposta.toStdString()}, servidor.ambiente());
    QCOMPARE(escrita.estado, 0);
    const std::vector<int16_t> fala = amostras_wav(wav);
    QVERIFY(som_audivel(fala).fim > 0);

    // espeak-ng's -z leaves the end pause out of the synthesis, as say once did.
    const std::vector<std::string> comando =
        cortada ? std::vector<std::string>{"espeak-ng", "-z", "-v", "en-us+robosoft", resposta.toStdString()}
                : std::vector<std::string>{COMANDO_SAY, "-v", "Zarvox", resposta.toStdString()};
    std::optional<Carga> carga;
    if (com_carga) {
        QVERIFY2(carga.emplace().ativa(), "stress-ng is needed: scripts/install-deps sound installs it");
    }
    // A busy machine can hold the player or the recorder back and put a sound out of its time: a run is
    // tried again, up to three times in all. A speech cut short is found every time.
    QStringList tentativas;
    for (int vez = 0; vez < 3; ++vez) {
        Gravacao gravacao(servidor);
        QVERIFY2(gravacao.iniciar(), "parec recorded nothing");
        const Execucao execucao =
            executar(comando, caminho == Caminho::alsa ? servidor.ambiente_alsa() : servidor.ambiente());
        // What comes after the exit is recorded too: a sound that went on would show.
        QTest::qWait(300);
        gravacao.parar();
        const QStringList encontradas = faltas(fala, gravacao, execucao);
        if (encontradas.isEmpty()) {
            break;
        }
        tentativas << encontradas.join(QStringLiteral("; "));
    }
    if (cortada) {
        QVERIFY2(tentativas.size() == 3, "a speech cut short passed for whole");
        qInfo("%s", qPrintable(tentativas.constFirst()));
    } else {
        QVERIFY2(tentativas.size() < 3, qPrintable(tentativas.join(QStringLiteral("\n"))));
        if (!tentativas.isEmpty()) {
            qInfo("tried again after: %s", qPrintable(tentativas.join(QStringLiteral(" | "))));
        }
    }
}

// Each connection to the server is a client that it announces: a connection made only to see that the
// server answers, and dropped, puts off the first sound by the time it takes.
void TesteSom::alcanca_o_servidor_uma_vez()
{
    QProcess eventos;
    eventos.setProcessEnvironment(servidor.ambiente());
    eventos.start(QStringLiteral("pactl"), {QStringLiteral("subscribe")});
    QVERIFY(eventos.waitForStarted());
    // pactl prints nothing of its own once it listens: a client made and dropped shows that it does.
    // Then what the server still had to say of those clients is read and left out.
    const QRegularExpression novo(QStringLiteral("^Event 'new' on client #\\d+$"), QRegularExpression::MultilineOption);
    const auto ouvir = [&] { return QString::fromUtf8(eventos.readAllStandardOutput()); };
    bool escuta = false;
    for (int vez = 0; vez < 20 && !escuta; ++vez) {
        QProcess cliente;
        cliente.setProcessEnvironment(servidor.ambiente());
        cliente.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        QVERIFY(cliente.waitForFinished() && cliente.exitCode() == 0);
        escuta = eventos.waitForReadyRead(1000) && novo.match(ouvir()).hasMatch();
    }
    QVERIFY2(escuta, "pactl subscribe heard no client");
    QTest::qWait(500);
    ouvir();

    const Execucao execucao = executar({COMANDO_SAY, "-v", "Zarvox", "hi"}, servidor.ambiente());
    QCOMPARE(execucao.estado, 0);
    QTest::qWait(500);  // the server's last events reach pactl
    eventos.terminate();
    QVERIFY(eventos.waitForFinished());
    int clientes = 0;
    for (auto achado = novo.globalMatch(QString::fromUtf8(eventos.readAllStandardOutput())); achado.hasNext();
         achado.next()) {
        ++clientes;
    }
    QCOMPARE(clientes, 1);
}

void TesteSom::o_servidor_que_cai_encerra_a_fala_em_uma_linha()
{
    Gravacao gravacao(servidor);
    QVERIFY(gravacao.iniciar());
    const ExecucaoEmCurso emcurso =
        comecar({COMANDO_SAY, "-v", "Zarvox", textos::resposta_padrao.toStdString()}, servidor.ambiente());
    // Once the speech is heard, the server that say plays on ends, as a crashing one would.
    QTRY_VERIFY_WITH_TIMEOUT(som_audivel(gravacao.amostras()).fim > 0, 30000);
    gravacao.parar();
    const double queda = agora();
    servidor.derrubar_servidor_pulse();
    const Execucao execucao = esperar(emcurso);
    QCOMPARE(QString::fromStdString(execucao.erros),
             QStringLiteral("say: the sound device failed while playing the speech\n"));
    QCOMPARE(execucao.estado, 1);
    QVERIFY2(execucao.fim - queda < 5, qPrintable(QString::number(execucao.fim - queda)));
}

void TesteSom::o_servidor_parado_encerra_a_fala_em_uma_linha_data()
{
    QTest::addColumn<QString>("programa");
    QTest::addColumn<Caminho>("caminho");
    if (!servidor.pipewire()) {
        QTest::newRow("PulseAudio") << QStringLiteral("pulseaudio") << Caminho::pulse;
        return;
    }
    QTest::newRow("pipewire-pulse, through PulseAudio") << QStringLiteral("pipewire-pulse") << Caminho::pulse;
    QTest::newRow("PipeWire, through PulseAudio") << QStringLiteral("pipewire") << Caminho::pulse;
    QTest::newRow("PipeWire, through ALSA") << QStringLiteral("pipewire") << Caminho::alsa;
}

// A server that hangs holds say's call to it, and the window that waits for say, for good; one that stops
// for a moment and goes on holds the speech back by as long.
void TesteSom::o_servidor_parado_encerra_a_fala_em_uma_linha()
{
    QFETCH(QString, programa);
    QFETCH(Caminho, caminho);

    Gravacao gravacao(servidor);
    QVERIFY(gravacao.iniciar());
    const ExecucaoEmCurso emcurso = comecar({COMANDO_SAY, "-v", "Zarvox", textos::resposta_padrao.toStdString()},
                                            caminho == Caminho::alsa ? servidor.ambiente_alsa() : servidor.ambiente());
    QTRY_VERIFY_WITH_TIMEOUT(som_audivel(gravacao.amostras()).fim > 0, 30000);
    gravacao.parar();
    QTest::qWait(1000);
    {
        const Parada um_segundo(servidor, programa);
        QTest::qWait(1000);
    }
    QTest::qWait(1000);
    const double parada = agora();
    Execucao execucao;
    {
        const Parada para_sempre(servidor, programa);
        // Far longer than say waits: one that waits for the server ends only when it is let go.
        execucao = esperar(emcurso, 15);
    }
    if (execucao.estado >= 0) {
        qInfo("exit %.1f s after the server stopped", execucao.fim - parada);
    }
    QVERIFY2(execucao.estado >= 0, "say waited on the stopped server for 15 s");
    QCOMPARE(QString::fromStdString(execucao.erros),
             QStringLiteral("say: the sound device stopped taking the speech\n"));
    QCOMPARE(execucao.estado, 1);
    QVERIFY2(execucao.fim > parada, "the server's stop of a second ended the speech");
    QVERIFY2(execucao.fim - parada < 6, qPrintable(QString::number(execucao.fim - parada)));
}

void TesteSom::o_servidor_parado_antes_da_fala_falha_em_uma_linha_data()
{
    o_servidor_parado_encerra_a_fala_em_uma_linha_data();
}

// A server that hung before say reached it takes the connection and answers nothing.
void TesteSom::o_servidor_parado_antes_da_fala_falha_em_uma_linha()
{
    QFETCH(QString, programa);
    QFETCH(Caminho, caminho);

    Execucao execucao;
    {
        const Parada para_sempre(servidor, programa);
        execucao = executar({COMANDO_SAY, "-v", "Zarvox", "hi"},
                            caminho == Caminho::alsa ? servidor.ambiente_alsa() : servidor.ambiente(), 15);
    }
    QVERIFY2(execucao.estado >= 0, "say waited on the stopped server for 15 s");
    qInfo("exit %.1f s after the start", execucao.fim - execucao.inicio);
    QCOMPARE(QString::fromStdString(execucao.erros), QStringLiteral("say: the sound server does not answer\n"));
    QCOMPARE(execucao.estado, 1);
    QVERIFY2(execucao.fim - execucao.inicio < 6, qPrintable(QString::number(execucao.fim - execucao.inicio)));
}

void TesteSom::a_fala_acaba_com_a_janela_data()
{
    QTest::addColumn<int>("sinal");
    QTest::newRow("Force Quit, SIGKILL") << int(SIGKILL);
    QTest::newRow("a crash, SIGSEGV") << int(SIGSEGV);
    QTest::newRow("the end of its session, SIGTERM") << int(SIGTERM);
}

// The real program, on an X server of the test's own, speaks through say on the test's sound server and
// ends while it waits for the speech: nobody is left to hear the rest of it.
void TesteSom::a_fala_acaba_com_a_janela()
{
    QFETCH(int, sinal);

    QProcess servidor_x;
    servidor_x.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY2(servidor_x.waitForStarted(), "Xvfb is needed: scripts/install-deps installs it");
    QTRY_VERIFY_WITH_TIMEOUT(servidor_x.canReadLine(), 30000);
    QProcessEnvironment ambiente = servidor.ambiente();
    ambiente.insert(QStringLiteral("DISPLAY"), u':' + QString::fromUtf8(servidor_x.readLine()).trimmed());
    ambiente.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const auto xdotool = [&](const QStringList& argumentos) {
        QProcess cliente;
        cliente.setProcessEnvironment(ambiente);
        cliente.start(QStringLiteral("xdotool"), argumentos);
        return cliente.waitForFinished(30000) && cliente.exitCode() == 0
                   ? QString::fromUtf8(cliente.readAllStandardOutput()).trimmed()
                   : QString();
    };
    // The program's say is the project's own, first on its search path.
    ambiente.insert(QStringLiteral("PATH"), QFileInfo(QStringLiteral(COMANDO_SAY)).absolutePath() + u':' +
                                                ambiente.value(QStringLiteral("PATH")));

    QProcess programa;
    programa.setProcessEnvironment(ambiente);
    programa.start(QStringLiteral(OMBRELIX_PROGRAMA), {});
    QVERIFY(programa.waitForStarted());
    const QString janela = xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), QStringLiteral("^Quorvel AI - Kestrune$")})
                               .section(u'\n', 0, 0);
    QVERIFY(!janela.isEmpty());
    const QString geometria = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), janela});
    const int largura = QRegularExpression(QStringLiteral("WIDTH=(\\d+)")).match(geometria).captured(1).toInt();
    const int altura = QRegularExpression(QStringLiteral("HEIGHT=(\\d+)")).match(geometria).captured(1).toInt();
    QVERIFY(largura > 0 && altura > 0);

    Gravacao gravacao(servidor);
    QVERIFY(gravacao.iniciar());
    // The entry field at the left end of the input row, the button at its right end; a line the program
    // does not know gets the longest reply.
    const auto clicar = [&](int x) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), janela, QString::number(x),
                 QString::number(altura - 22), QStringLiteral("click"), QStringLiteral("1")});
    };
    clicar(20);
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("hello")});
    clicar(largura - 20);
    QTRY_VERIFY_WITH_TIMEOUT(som_audivel(gravacao.amostras()).fim > 0, 30000);
    QTest::qWait(1000);
    const QList<pid_t> falas = filhos(pid_t(programa.processId()));
    QCOMPARE(falas.size(), 1);
    const pid_t fala = falas.constFirst();

    const double morte = agora();
    kill(pid_t(programa.processId()), sinal);
    QVERIFY(programa.waitForFinished(30000));
    // say's end is the first look that finds it gone, once its window has been reaped: never before it ended.
    double fim = agora();
    while (vivo(fala) && fim - morte < 15) {
        QTest::qWait(5);
        fim = agora();
    }
    // What comes after say's end is recorded too: a sound that went on would show.
    QTest::qWait(300);
    gravacao.parar();
    const std::vector<int16_t> som = gravacao.amostras();
    const double ultimo_som = gravacao.tempo_da_amostra(som_audivel(som).fim);
    qInfo("say was gone %.1f ms after the window was ended, and its last sound reached the sink at %.1f ms from then",
          ms(fim - morte), ms(ultimo_som - morte));
    servidor_x.terminate();
    servidor_x.waitForFinished();
    QVERIFY2(!vivo(fala), "say spoke on for 15 s after its window ended");
    QVERIFY2(fim - morte < 1, qPrintable(QString::number(fim - morte)));
    QVERIFY2(ultimo_som - morte < 1, qPrintable(QString::number(ultimo_som - morte)));
}

void TesteSom::sem_servidor_falha_em_uma_linha_e_logo()
{
    servidor.parar();
    const Execucao execucao = executar({COMANDO_SAY, "-v", "Zarvox", "hi"}, servidor.ambiente());
    QCOMPARE(QString::fromStdString(execucao.erros), QStringLiteral("say: no sound device to play the speech on\n"));
    QCOMPARE(execucao.estado, 1);
    qInfo("failed in %.1f ms", ms(execucao.fim - execucao.inicio));
    // Far less than a client's wait for a server that is slow to answer.
    QVERIFY2(execucao.fim - execucao.inicio < 1.0, qPrintable(QString::number(execucao.fim - execucao.inicio)));
}

QTEST_GUILESS_MAIN(TesteSom)
#include "tst_som.moc"
