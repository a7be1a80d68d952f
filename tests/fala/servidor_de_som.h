// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A user-level sound server of its own, started as a desktop login starts it, with a null sink as the
// default whose monitor is recorded: what a speech command plays, as the sound server hands it on.
// Shared by the sound check and the benchmark.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The rate, in samples a second, of espeak-ng's voices, at which the monitor is recorded, mono.
inline constexpr int taxa_gravacao = 22050;

// Seconds on the steady clock.
double agora();

class ServidorDeSom {
public:
    ServidorDeSom();
    ~ServidorDeSom();
    ServidorDeSom(const ServidorDeSom&) = delete;
    ServidorDeSom& operator=(const ServidorDeSom&) = delete;

    // PipeWire with WirePlumber and pipewire-pulse where all three are installed, as on the desktops of
    // Debian 13; PulseAudio otherwise, as on Debian 12's. Gives an empty text once the null sink is the
    // default, or what went wrong.
    QString iniciar();
    // Each server in turn, the last started first: WirePlumber aborts when PipeWire goes at the same time.
    void parar();
    // Ends at once the server that PulseAudio clients talk to, leaving the others.
    void derrubar_servidor_pulse();
    // Sends `sinal` to the server started as `programa` ("pulseaudio", "pipewire", ...): SIGSTOP holds it
    // as a hung server hangs, taking no samples and answering nothing, and SIGCONT lets it go on.
    void sinalizar(const QString& programa, int sinal);

    bool pipewire() const { return com_pipewire; }
    // "PulseAudio 16.1", "PipeWire 1.4.2": as pactl names the server.
    QString nome() const { return nome_servidor; }
    // The environment of a client of this server: its runtime folder, home and session bus.
    QProcessEnvironment ambiente() const { return ambiente_clientes; }
    // That environment with the PulseAudio socket out of reach, so that a client plays through ALSA.
    QProcessEnvironment ambiente_alsa() const;

    static constexpr const char* nome_sink = "ombrelix_som";

private:
    bool iniciar_processo(QProcess& processo, const QString& programa, const QStringList& argumentos);
    QString pactl(const QStringList& argumentos, bool* ok = nullptr) const;

    QTemporaryDir pasta;  // the runtime folder, home and logs, short enough for socket paths
    QProcessEnvironment ambiente_clientes;
    bool com_pipewire = false;
    QString nome_servidor;
    std::list<QProcess> processos;  // in the order started; a list, since QProcess cannot move
};

// The monitor of the null sink, recorded by parec as it comes, with the time each piece came.
class Gravacao {
public:
    explicit Gravacao(const ServidorDeSom& servidor);
    ~Gravacao();
    Gravacao(const Gravacao&) = delete;
    Gravacao& operator=(const Gravacao&) = delete;

    // Whether parec runs and has handed over its first samples.
    bool iniciar();
    void parar();

    // The samples recorded so far, from sample `desde` on.
    std::vector<int16_t> amostras(std::size_t desde = 0) const;
    std::size_t quantas() const;
    // When sample `i` reached the sink, on the steady clock. The sink plays at a steady pace, and each
    // piece arrives some time after its last sample was played: the quickest arrival gives the pace's
    // origin, which a late piece does not move.
    double tempo_da_amostra(std::size_t i) const;
    // Takes the pace's origin afresh from the pieces that come from now on: over a long recording, the
    // server can drop a piece that the recorder was late for, and the pace then starts later.
    void recomecar_relogio();

private:
    void ler();

    QProcessEnvironment ambiente;
    pid_t processo = -1;
    int leitura = -1;
    std::thread leitor;
    mutable std::mutex trava;
    std::vector<int16_t> recebidas;
    double origem = 1e300;  // the earliest of (arrival - samples so far / rate)
};

// One run of a command, timed from its start to its exit.
struct Execucao {
    int estado = -1;  // the exit status, or -1 if it did not exit by itself within the time allowed
    double inicio = 0;
    double fim = 0;
    std::string erros;  // what it wrote to standard error
};

Execucao executar(const std::vector<std::string>& comando, const QProcessEnvironment& ambiente,
                  double limite_segundos = 60);

// Where a run of `comando` starts: it is started at once, and `esperar` waits for its end.
struct ExecucaoEmCurso {
    pid_t processo = -1;
    int erros = -1;
    double inicio = 0;
};
ExecucaoEmCurso comecar(const std::vector<std::string>& comando, const QProcessEnvironment& ambiente);
Execucao esperar(const ExecucaoEmCurso& emcurso, double limite_segundos = 60);

// The samples of a WAV file that say or espeak-ng writes: 16-bit mono after a 44-byte header.
std::vector<int16_t> amostras_wav(const QString& arquivo);

// The first and one past the last sample at -60 dBFS or louder, the level below which sound tools and
// say take it for silence; {0, 0} when there is none.
struct Trecho {
    std::size_t inicio = 0;
    std::size_t fim = 0;
};
Trecho som_audivel(const std::vector<int16_t>& amostras);
