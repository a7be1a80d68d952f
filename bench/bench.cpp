// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Measures Ombrelix: how fast its window opens and how much memory it takes then, beside a bare Qt
// window with the same four widgets, what one exchange costs as the transcript grows, and what one click
// costs as the typed line grows, for a line of words and for one unbroken word; and the transcript's memory
// and processor time beside a Tk text widget's, which a script of Python's runs (transcricao_tk.py).
// Prints one line a figure: "name: value unit".
//
// Start-up runs each program under an X server of the benchmark's own and takes the time from starting
// it to its window being mapped, and its peak memory then; the bare window is a program of its own,
// janela_simples, built beside the benchmark. The exchanges run in-process on the offscreen platform.
#include "main.h"
#include "servidor_de_som.h"

#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <X11/Xlib.h>
// Xlib names an event of its own KeyPress, which Qt's own would meet here.
#undef KeyPress
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using relogio = std::chrono::steady_clock;

constexpr int partidas = 41;  // start-ups measured for each program; the medians are reported
const QString linha_usuario = QStringLiteral("Voc\u00EA: How are you?");
const QString linha_resposta = QStringLiteral("Ombrelix: I'm fine! Thank you to ask!");

void figura(const std::string& nome, double valor, const char* unidade)
{
    std::printf("%s: %.6g %s\n", nome.c_str(), valor, unidade);
    std::fflush(stdout);
}

double mediana(std::vector<double> valores)
{
    std::sort(valores.begin(), valores.end());
    return valores[valores.size() / 2];
}

long pico_memoria_kib(pid_t processo)
{
    std::ifstream estado("/proc/" + std::to_string(processo) + "/status");
    std::string linha;
    while (std::getline(estado, linha)) {
        if (linha.rfind("VmHWM:", 0) == 0) {
            return std::stol(linha.substr(6));
        }
    }
    return -1;
}

struct Partida {
    double segundos;
    long memoria_kib;
};

// Starts the program, waits for its first top-level window to be mapped, and stops it again.
Partida medir_partida(Display* tela, std::vector<std::string> comando)
{
    std::vector<char*> argumentos;
    argumentos.reserve(comando.size() + 1);
    for (std::string& parte : comando) {
        argumentos.push_back(parte.data());
    }
    argumentos.push_back(nullptr);

    XSelectInput(tela, DefaultRootWindow(tela), SubstructureNotifyMask);
    XSync(tela, True);
    const auto inicio = relogio::now();
    pid_t processo = 0;
    if (posix_spawn(&processo, argumentos[0], nullptr, nullptr, argumentos.data(), environ) != 0) {
        std::perror(argumentos[0]);
        std::exit(1);
    }
    XEvent evento;
    do {
        XNextEvent(tela, &evento);
    } while (evento.type != MapNotify);
    const double segundos = std::chrono::duration<double>(relogio::now() - inicio).count();
    const long memoria = pico_memoria_kib(processo);
    kill(processo, SIGTERM);
    waitpid(processo, nullptr, 0);
    return {segundos, memoria};
}

// The bare window, janela_simples, and the speech command lie in the benchmark's own folder.
std::string ao_lado(const std::string& este_programa, const char* nome)
{
    const std::string::size_type barra = este_programa.rfind('/');
    return (barra == std::string::npos ? std::string(".") : este_programa.substr(0, barra)) + "/" + nome;
}

void comparar_partidas(const std::string& ombrelix, const std::string& este_programa)
{
    Display* tela = XOpenDisplay(nullptr);
    if (tela == nullptr) {
        std::fprintf(stderr, "bench: cannot open the X display\n");
        std::exit(1);
    }
    const std::string simples = ao_lado(este_programa, "janela_simples");
    // A first start of each, not counted, reads the programs and their libraries into the page cache.
    medir_partida(tela, {ombrelix});
    medir_partida(tela, {simples});
    // Taken in turn, so that whatever else the machine does falls on both alike; each ratio is the
    // median of the two programs' ratios start by start, which a busy moment moves less than a median
    // of each apart.
    std::vector<double> tempo_ombrelix;
    std::vector<double> tempo_simples;
    std::vector<double> memoria_ombrelix;
    std::vector<double> memoria_simples;
    std::vector<double> razao_tempo;
    std::vector<double> razao_memoria;
    for (int i = 0; i < partidas; ++i) {
        const Partida o = medir_partida(tela, {ombrelix});
        const Partida s = medir_partida(tela, {simples});
        tempo_ombrelix.push_back(o.segundos * 1e3);
        tempo_simples.push_back(s.segundos * 1e3);
        memoria_ombrelix.push_back(double(o.memoria_kib) / 1024.0);
        memoria_simples.push_back(double(s.memoria_kib) / 1024.0);
        razao_tempo.push_back(o.segundos / s.segundos);
        razao_memoria.push_back(double(o.memoria_kib) / double(s.memoria_kib));
    }
    XCloseDisplay(tela);

    figura("startup_ombrelix", mediana(tempo_ombrelix), "ms");
    figura("startup_bare_window", mediana(tempo_simples), "ms");
    figura("startup_ratio", mediana(razao_tempo), "x");
    figura("peak_memory_ombrelix", mediana(memoria_ombrelix), "MiB");
    figura("peak_memory_bare_window", mediana(memoria_simples), "MiB");
    figura("peak_memory_ratio", mediana(razao_memoria), "x");
}

// The time from starting the command to its first sound reaching the sink, where it is ended.
double primeiro_som(Gravacao& gravacao, const std::vector<std::string>& comando, const QProcessEnvironment& ambiente)
{
    usleep(100000);  // the sound of the one before has died away
    gravacao.recomecar_relogio();
    usleep(50000);  // pieces enough to take the pace from
    const std::size_t desde = gravacao.quantas();
    const ExecucaoEmCurso emcurso = comecar(comando, ambiente);
    Trecho som;
    while ((som = som_audivel(gravacao.amostras(desde))).fim == 0 && agora() - emcurso.inicio < 30) {
        usleep(1000);
    }
    kill(emcurso.processo, SIGTERM);
    esperar(emcurso);
    if (som.fim == 0) {
        std::fprintf(stderr, "bench: %s made no sound\n", comando[0].c_str());
        std::exit(1);
    }
    return gravacao.tempo_da_amostra(desde + som.inicio) - emcurso.inicio;
}

// say's first sound beside espeak-ng's own, in the same voice, through the release's sound server,
// for each reply and each way of reaching the server; taken in turn, as the start-ups are.
void comparar_primeiro_som(const std::string& say)
{
    ServidorDeSom servidor;
    if (const QString erro = servidor.iniciar(); !erro.isEmpty()) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(erro));
        std::exit(1);
    }
    std::fprintf(stderr, "bench: first sounds through %s\n", qPrintable(servidor.nome()));
    Gravacao gravacao(servidor);
    if (!gravacao.iniciar()) {
        std::fprintf(stderr, "bench: parec recorded nothing\n");
        std::exit(1);
    }
    const std::map<std::string, std::string> respostas = {
        {"reply_1", "Hi, Quorvel! My name is Ombrelix! I'm a virtual assistant! I don't have emotions, so I have to "
                    "simulate them."},
        {"reply_2", "I'm fine! Thank you to ask!"},
        {"default", "Hi, Quorvel! My name is Ombrelix! I'm fine and you? I'm a virtual assistant! I'm available to "
                    "reply at any time you want! Just call 'Ombrelix' to ask questions and answeres and all!"}};
    std::map<std::string, QProcessEnvironment> caminhos = {{"", servidor.ambiente()}};
    if (servidor.pipewire()) {
        caminhos["_alsa"] = servidor.ambiente_alsa();
    }
    constexpr int vezes = 31;
    for (const auto& [caminho, ambiente] : caminhos) {
        for (const auto& [nome, texto] : respostas) {
            std::vector<double> nosso;
            std::vector<double> do_espeak;
            // The recording's clock comes from when its pieces arrive, and PulseAudio hands them over ahead
            // of their time: both times come out early there, even below zero, and a ratio of the two with
            // them. Their difference, run by run, does not.
            std::vector<double> diferenca;
            for (int i = 0; i <= vezes; ++i) {
                const double a = primeiro_som(gravacao, {say, "-v", "Zarvox", texto}, ambiente);
                const double b = primeiro_som(gravacao, {"espeak-ng", "-v", "en-us+robosoft", texto}, ambiente);
                if (i > 0) {  // the first of each reads the programs into the page cache
                    nosso.push_back(a * 1e3);
                    do_espeak.push_back(b * 1e3);
                    diferenca.push_back((a - b) * 1e3);
                }
            }
            const auto linha = [&, &nome = nome, &caminho = caminho](const char* quem) {
                std::string nome_linha = "first_sound_";
                nome_linha.append(quem).append(caminho).append("_").append(nome);
                return nome_linha;
            };
            figura(linha("say"), mediana(nosso), "ms");
            figura(linha("espeak_ng"), mediana(do_espeak), "ms");
            figura(linha("say_less_espeak_ng"), mediana(diferenca), "ms");
        }
    }
    gravacao.parar();
    servidor.parar();
}

void abrir_com_linhas(int linhas)
{
    construir_janela();
    janela->show();
    QApplication::processEvents();
    // The greeting already takes three lines of the transcript; the rest arrive as one message.
    QString exchanges;
    for (int i = 3; i < linhas - 1; ++i) {
        exchanges += (i % 2 == 0 ? linha_usuario : linha_resposta) + u'\n';
    }
    exibir_mensagem(exchanges);
    QApplication::processEvents();
}

void fechar()
{
    delete janela;
    janela = nullptr;
}

// One exchange: the user line and the reply line, as each click appends them.
void troca(benchmark::State& estado)
{
    abrir_com_linhas(int(estado.range(0)));
    while (estado.KeepRunning()) {
        exibir_mensagem(linha_usuario);
        exibir_mensagem(linha_resposta);
        estado.PauseTiming();
        QApplication::processEvents();  // what the event loop does between two clicks
        estado.ResumeTiming();
    }
    fechar();
}
BENCHMARK(troca)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A screen reader's questions when text is inserted: the inserted line, the length of the text, the caret,
// and where the inserted text is painted, which a magnifier follows.
void ouvir_como_um_leitor(QAccessibleEvent* evento)
{
    if (evento->type() != QAccessible::TextInserted) {
        return;
    }
    QAccessibleInterface* interface = evento->accessibleInterface();
    QAccessibleTextInterface* texto = interface != nullptr ? interface->textInterface() : nullptr;
    if (texto == nullptr) {
        return;
    }
    const int posicao = static_cast<QAccessibleTextInsertEvent*>(evento)->changePosition();
    int inicio = 0;
    int fim = 0;
    benchmark::DoNotOptimize(texto->textAtOffset(posicao, QAccessible::LineBoundary, &inicio, &fim));
    benchmark::DoNotOptimize(texto->characterCount());
    benchmark::DoNotOptimize(texto->cursorPosition());
    benchmark::DoNotOptimize(texto->characterRect(posicao));
}

// One exchange with the event loop's work after it, which paints what changed, without assistive technology
// and with the accessibility bridge on and a listener asking as a screen reader does.
enum class Ponte { desligada, com_leitor };

void troca_com_ponte(benchmark::State& estado)
{
    const auto ponte = Ponte(estado.range(1));
    QAccessible::UpdateHandler antes = nullptr;
    if (ponte == Ponte::com_leitor) {
        QAccessible::setActive(true);
        antes = QAccessible::installUpdateHandler(ouvir_como_um_leitor);
    }
    abrir_com_linhas(int(estado.range(0)));
    while (estado.KeepRunning()) {
        exibir_mensagem(linha_usuario);
        exibir_mensagem(linha_resposta);
        QApplication::processEvents();
    }
    fechar();
    if (ponte == Ponte::com_leitor) {
        QAccessible::installUpdateHandler(antes);
        QAccessible::setActive(false);
    }
}
BENCHMARK(troca_com_ponte)
    ->ArgsProduct({{1000, 100000}, {int(Ponte::desligada), int(Ponte::com_leitor)}})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One click on "Enviar" with a long line in the entry field, from the click to the window painted again:
// trimming, choosing the reply, laying out both lines and painting. The window is new for
// each click, and the speech command is one that says nothing.
enum class Linha { palavras, palavra_inteira };

QString linha_longa(Linha tipo, int tamanho)
{
    if (tipo == Linha::palavra_inteira) {
        return QString(tamanho, u'a');
    }
    QString palavras;
    palavras.reserve(tamanho + 8);
    while (palavras.size() < tamanho) {
        palavras += QStringLiteral("lorem ipsum ");
    }
    palavras.truncate(tamanho);
    return palavras;
}

void clique(benchmark::State& estado)
{
    const QString texto = linha_longa(Linha(estado.range(1)), int(estado.range(0)));
    while (estado.KeepRunning()) {
        estado.PauseTiming();
        construir_janela();
        janela->show();
        QApplication::processEvents();
        entrada->setText(texto);
        QApplication::processEvents();  // the pasted line is shown before the click, as it is for a person
        estado.ResumeTiming();
        botao_processar->click();
        caixa_mensagens->viewport()->repaint();
        estado.PauseTiming();
        fechar();
        estado.ResumeTiming();
    }
}
BENCHMARK(clique)
    ->ArgsProduct({{10000, 100000, 1000000}, {int(Linha::palavras), int(Linha::palavra_inteira)}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// A paste into the entry field, with Ctrl+V, to the window's first paint after it: the text of a
// million characters fits whole; the longer ones are cut to the entry field's limit.
void colar(benchmark::State& estado)
{
    QString texto(qsizetype(estado.range(0)), u'a');
    for (qsizetype i = 7; i < texto.size(); i += 8) {
        texto[i] = u' ';
    }
    QApplication::clipboard()->setText(texto);
    construir_janela();
    janela->show();
    QApplication::processEvents();
    // The line that says what a paste left out, once for each.
    std::ostringstream calado;
    std::streambuf* erros = std::cerr.rdbuf(calado.rdbuf());
    while (estado.KeepRunning()) {
        estado.PauseTiming();
        entrada->clear();
        entrada->setFocus();
        QApplication::processEvents();
        estado.ResumeTiming();
        QKeyEvent tecla(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(QChar(char16_t(0x16))));
        QApplication::sendEvent(entrada, &tecla);
        janela->repaint();
    }
    std::cerr.rdbuf(erros);
    fechar();
}
BENCHMARK(colar)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Arg(100000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// One long paragraph of each kind of text, laid out as it is appended and laid out again after a change of
// font, beside Qt's own one-pass layout of the same text breaking anywhere, which is linear: the floor.
enum class Texto { palavras, palavra_inteira, hangul, cjk };
enum class Caminho { acrescentar, mudar_a_letra, piso };

QString texto_longo(Texto tipo, int tamanho)
{
    const std::map<Texto, QString> pedacos = {{Texto::palavras, QStringLiteral("lorem ipsum ")},
                                              {Texto::palavra_inteira, QStringLiteral("a")},
                                              {Texto::hangul, QStringLiteral("\uD55C\uAD6D\uC5B4")},
                                              {Texto::cjk, QStringLiteral("\u65E5\u672C\u8A9E\u306E\u6587")}};
    QString texto;
    texto.reserve(tamanho + 16);
    while (texto.size() < tamanho) {
        texto += pedacos.at(tipo);
    }
    texto.truncate(tamanho);
    return texto;
}

void dispor_como_o_qt(const QString& texto)
{
    const qreal largura = caixa_mensagens->viewport()->width() - 2 * caixa_mensagens->document()->documentMargin();
    QTextLayout disposicao(texto, caixa_mensagens->font(), caixa_mensagens->viewport());
    QTextOption opcao;
    opcao.setWrapMode(QTextOption::WrapAnywhere);
    disposicao.setTextOption(opcao);
    disposicao.beginLayout();
    qreal altura = 0;
    for (QTextLine linha = disposicao.createLine(); linha.isValid(); linha = disposicao.createLine()) {
        linha.setLeadingIncluded(true);
        linha.setLineWidth(largura);
        linha.setPosition(QPointF(0, altura));
        altura += linha.height();
    }
    disposicao.endLayout();
}

void disposicao(benchmark::State& estado)
{
    const QString texto = texto_longo(Texto(estado.range(1)), int(estado.range(0)));
    const auto caminho = Caminho(estado.range(2));
    while (estado.KeepRunning()) {
        estado.PauseTiming();
        construir_janela();
        janela->show();
        if (caminho == Caminho::mudar_a_letra) {
            exibir_mensagem(texto);
        }
        QApplication::processEvents();
        QFont maior = caixa_mensagens->font();
        maior.setPointSizeF(maior.pointSizeF() + 1);
        estado.ResumeTiming();
        switch (caminho) {
        case Caminho::acrescentar:
            exibir_mensagem(texto);
            break;
        case Caminho::mudar_a_letra: {
            // The view lays out what it shows; here every paragraph is asked for, as scrolling through would.
            caixa_mensagens->setFont(maior);
            QTextDocument& documento = *caixa_mensagens->document();
            for (QTextBlock paragrafo = documento.firstBlock(); paragrafo.isValid(); paragrafo = paragrafo.next()) {
                documento.documentLayout()->blockBoundingRect(paragrafo);
            }
            break;
        }
        case Caminho::piso:
            dispor_como_o_qt(texto);
            break;
        }
        estado.PauseTiming();
        fechar();
        estado.ResumeTiming();
    }
}
BENCHMARK(disposicao)
    ->ArgsProduct({{100000, 1000000},
                   {int(Texto::palavras), int(Texto::palavra_inteira), int(Texto::hangul), int(Texto::cjk)},
                   {int(Caminho::acrescentar), int(Caminho::mudar_a_letra), int(Caminho::piso)}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Collects the median of Google Benchmark's repetitions, by benchmark name, to print as figures.
class Relator : public benchmark::BenchmarkReporter {
public:
    std::map<std::string, double> tempos;
    std::map<std::string, std::string> unidades;

    bool ReportContext(const Context& /*contexto*/) override { return true; }
    void ReportRuns(const std::vector<Run>& execucoes) override
    {
        for (const Run& execucao : execucoes) {
            if (execucao.aggregate_name == "median") {
                const std::string nome = execucao.run_name.function_name + "/" + execucao.run_name.args;
                tempos[nome] = execucao.GetAdjustedRealTime();
                unidades[nome] = benchmark::GetTimeUnitString(execucao.time_unit);
            }
        }
    }
};

// A speech command that ends at once, first on the search path, so that a click costs only the window's work.
void calar_a_fala(const QTemporaryDir& pasta)
{
    QFile comando(pasta.filePath(QStringLiteral("say")));
    if (!comando.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "bench: cannot write %s\n", qPrintable(comando.fileName()));
        std::exit(1);
    }
    comando.write("#!/bin/sh\nexit 0\n");
    comando.close();
    comando.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    qputenv("PATH", (pasta.path() + u':').toUtf8() + qgetenv("PATH"));
}

void memoria_por_trocas()
{
    abrir_com_linhas(1000);
    const size_t antes = mallinfo2().uordblks;
    for (int i = 0; i < 1000; ++i) {
        exibir_mensagem(linha_usuario);
        exibir_mensagem(linha_resposta);
        QApplication::processEvents();
    }
    const size_t depois = mallinfo2().uordblks;
    figura("memory_per_1000_exchanges", double(depois - antes) / 1024.0, "KiB");
    fechar();
}

// What the C heap holds, in its arena and in blocks of their own, as the Tk script counts its own.
size_t memoria_em_uso()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double segundos_de_processador()
{
    timespec tempo{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &tempo);
    return double(tempo.tv_sec) + double(tempo.tv_nsec) * 1e-9;
}

// The Tk script's one figure, for a transcript of so many lines: see bench/transcricao_tk.py.
double medir_o_tk(const char* modo, int linhas, int mais)
{
    QProcess tk;
    tk.start(QStringLiteral(OMBRELIX_TRANSCRICAO_TK),
             {QString::fromLatin1(modo), QString::number(linhas), QString::number(mais)});
    if (!tk.waitForFinished(600000) || tk.exitStatus() != QProcess::NormalExit || tk.exitCode() != 0) {
        std::fprintf(stderr, "bench: the Tk transcript failed: %s\n", tk.readAllStandardError().constData());
        std::exit(1);
    }
    return tk.readAllStandardOutput().trimmed().toDouble();
}

constexpr int linhas_de_partida = 1000;
constexpr int linhas_a_mais = 10000;

// The memory that each 1,000 lines take, filled exchange by exchange with the event loop run after each,
// beside a Tk text widget doing the same; and the processor time of one exchange at 10,000 lines, painting
// included (Tk's is painted by the X server, whose time is not counted).
void comparar_com_o_tk()
{
    abrir_com_linhas(linhas_de_partida);
    const size_t antes = memoria_em_uso();
    for (int i = 0; i < linhas_a_mais / 2; ++i) {
        exibir_mensagem(linha_usuario);
        exibir_mensagem(linha_resposta);
        QApplication::processEvents();
    }
    const double nossa = double(memoria_em_uso() - antes) / 1024.0 / (linhas_a_mais / 1000.0);
    fechar();
    const double do_tk = medir_o_tk("memory", linhas_de_partida, linhas_a_mais) / 1024.0 / (linhas_a_mais / 1000.0);
    figura("memory_per_1000_lines_ombrelix", nossa, "KiB");
    figura("memory_per_1000_lines_tk", do_tk, "KiB");
    figura("memory_per_1000_lines_ratio", nossa / do_tk, "x");

    constexpr int trocas = 2000;
    abrir_com_linhas(10000);
    const double inicio = segundos_de_processador();
    for (int i = 0; i < trocas; ++i) {
        exibir_mensagem(linha_usuario);
        exibir_mensagem(linha_resposta);
        QApplication::processEvents();
    }
    const double cpu = (segundos_de_processador() - inicio) / trocas * 1e3;
    fechar();
    const double cpu_tk = medir_o_tk("cpu", 10000, trocas) * 1e3;
    figura("cpu_per_exchange_at_10000_lines_ombrelix", cpu, "ms");
    figura("cpu_per_exchange_at_10000_lines_tk", cpu_tk, "ms");
    figura("cpu_per_exchange_at_10000_lines_ratio", cpu / cpu_tk, "x");
}

// The offscreen platform warns each time a window is given a fixed size; that says nothing here.
void sem_avisos_de_tamanho(QtMsgType tipo, const QMessageLogContext& contexto, const QString& mensagem)
{
    if (!mensagem.contains(u"propagateSizeHints")) {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(tipo, contexto, mensagem)));
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench PATH-OF-OMBRELIX [--benchmark_filter=REGEX]   (with DISPLAY set to an "
                             "X server)\n");
        return 2;
    }
    // A filter measures only the benchmarks it names, and not the start-up; first_sound names the first
    // sounds of the speech command.
    const bool filtrado = argc > 2;
    if (!filtrado) {
        comparar_partidas(argv[1], argv[0]);
    }
    const std::string filtro = filtrado ? std::string(argv[2]) : std::string();
    const std::string prefixo = "--benchmark_filter=";
    if (!filtrado || (filtro.rfind(prefixo, 0) == 0 &&
                      std::regex_search("first_sound", std::regex(filtro.substr(prefixo.size()))))) {
        comparar_primeiro_som(ao_lado(argv[0], "say"));
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(sem_avisos_de_tamanho);
    int qt_argc = 1;
    QApplication aplicacao(qt_argc, argv);
    std::vector<char*> gb_argv = {argv[0]};
    gb_argv.insert(gb_argv.end(), argv + 2, argv + argc);
    int gb_argc = int(gb_argv.size());
    benchmark::Initialize(&gb_argc, gb_argv.data());
    QTemporaryDir pasta;
    calar_a_fala(pasta);
    Relator relator;
    benchmark::RunSpecifiedBenchmarks(&relator);
    std::map<std::string, double>& t = relator.tempos;
    if (filtrado) {
        for (const auto& [nome, tempo] : t) {
            figura(nome, tempo, relator.unidades[nome].c_str());
        }
        // tk names the figures beside a Tk text widget.
        if (std::regex_search("tk", std::regex(filtro.substr(prefixo.size())))) {
            comparar_com_o_tk();
        }
        return 0;
    }
    for (const char* linhas : {"1000", "10000", "100000"}) {
        figura(std::string("exchange_at_") + linhas + "_lines", t[std::string("troca/") + linhas], "us");
    }
    figura("exchange_ratio_100000_to_1000", t["troca/100000"] / t["troca/1000"], "x");
    const std::map<std::string, Ponte> pontes = {{"bridge_off", Ponte::desligada},
                                                 {"bridge_on_reader", Ponte::com_leitor}};
    for (const auto& [nome, ponte] : pontes) {
        const auto tempo = [&, ponte = ponte](const char* linhas) {
            return t[std::string("troca_com_ponte/") + linhas + "/" + std::to_string(int(ponte))];
        };
        for (const char* linhas : {"1000", "100000"}) {
            figura("exchange_painted_at_" + std::string(linhas) + "_lines_" + nome, tempo(linhas), "us");
        }
        figura("exchange_painted_" + nome + "_ratio_100000_to_1000", tempo("100000") / tempo("1000"), "x");
    }
    const std::map<std::string, int> tipos = {{"words", int(Linha::palavras)},
                                              {"unbroken", int(Linha::palavra_inteira)}};
    for (const auto& [nome, tipo] : tipos) {
        const auto tempo = [&, tipo = tipo](const char* tamanho) {
            return t[std::string("clique/") + tamanho + "/" + std::to_string(tipo)];
        };
        for (const char* tamanho : {"10000", "100000", "1000000"}) {
            figura("click_" + nome + "_" + tamanho + "_chars", tempo(tamanho), "ms");
        }
        figura("click_" + nome + "_ratio_1000000_to_100000", tempo("1000000") / tempo("100000"), "x");
    }
    for (const char* tamanho : {"1000000", "10000000", "100000000"}) {
        figura(std::string("paste_") + tamanho + "_chars", t[std::string("colar/") + tamanho], "ms");
    }
    figura("paste_ratio_100000000_to_1000000", t["colar/100000000"] / t["colar/1000000"], "x");
    const auto clique_de = [&](int tipo) { return t["clique/1000000/" + std::to_string(tipo)]; };
    figura("click_ratio_unbroken_to_words_at_1000000",
           clique_de(int(Linha::palavra_inteira)) / clique_de(int(Linha::palavras)), "x");
    const std::map<std::string, Texto> textos = {{"words", Texto::palavras},
                                                 {"unbroken", Texto::palavra_inteira},
                                                 {"hangul", Texto::hangul},
                                                 {"cjk", Texto::cjk}};
    const std::map<std::string, Caminho> caminhos = {
        {"append", Caminho::acrescentar}, {"font_change", Caminho::mudar_a_letra}, {"floor", Caminho::piso}};
    for (const auto& [texto, tipo] : textos) {
        const auto tempo = [&, tipo = tipo](Caminho caminho, const char* tamanho) {
            return t[std::string("disposicao/") + tamanho + "/" + std::to_string(int(tipo)) + "/" +
                     std::to_string(int(caminho))];
        };
        for (const auto& [nome, caminho] : caminhos) {
            std::string linha = "layout_";
            linha.append(texto).append("_").append(nome);
            for (const char* tamanho : {"100000", "1000000"}) {
                figura(linha + "_" + tamanho + "_chars", tempo(caminho, tamanho), "ms");
            }
            figura(linha + "_ratio_1000000_to_100000", tempo(caminho, "1000000") / tempo(caminho, "100000"), "x");
            if (caminho != Caminho::piso) {
                figura(linha + "_to_floor_at_1000000", tempo(caminho, "1000000") / tempo(Caminho::piso, "1000000"),
                       "x");
            }
        }
    }
    memoria_por_trocas();
    comparar_com_o_tk();
    return 0;
}
