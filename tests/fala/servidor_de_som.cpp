// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "servidor_de_som.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace {

// Starts a private sound server under a temporary folder, records what reaches its null sink, and
// runs timed commands against it. The environment built while the server starts is what ties the
// parts together: servers, pactl calls and the recorder all get it, so the server must be up
// before a recorder is constructed. The recorder hands parec's raw output through a pipe to a
// reader thread, and a mutex guards the samples and the clock origin that thread updates. Commands
// are spawned directly, with standard error on a pipe that is drained while their exit is polled.
// Times come from one steady clock, so a command's start can be compared with the moment a sample
// was played.
constexpr int espera_ms = 30000;  // a guard against a hang, not a measure of speed

// Children get this environment as a block of "NAME=value" strings.
struct Ambiente {
    // Owns the characters that `ponteiros` points into, so the object has to outlive the spawn
    // call that reads the block.
    std::vector<std::string> textos;
    std::vector<char*> ponteiros;

    explicit Ambiente(const QProcessEnvironment& ambiente)
    {
        const QStringList linhas = ambiente.toStringList();
        textos.reserve(std::size_t(linhas.size()));
        for (const QString& linha : linhas) {
            textos.push_back(linha.toStdString());
        }
        // The pointers are taken only once `textos` is complete: a vector that grows moves its
        // strings, and a short string keeps its characters inside itself, so earlier pointers
        // would dangle. The extra place is for the null that ends the block.
        ponteiros.reserve(textos.size() + 1);
        for (std::string& texto : textos) {
            ponteiros.push_back(texto.data());
        }
        ponteiros.push_back(nullptr);
    }
};

// Spawns `comando` with standard input from /dev/null and gives its process id, or -1 if it could
// not be spawned. A negative `saida` or `erros` leaves that stream as inherited from this process.
// `comando` must hold at least the program's name, which is looked up on the PATH when it has no
// slash.
pid_t lancar(const std::vector<std::string>& comando, const QProcessEnvironment& ambiente, int saida, int erros)
{
    // The spawn call wants writable, null-terminated arguments, so the words are copied and the
    // pointers are taken from the copy.
    std::vector<std::string> palavras = comando;
    std::vector<char*> argumentos;
    argumentos.reserve(palavras.size() + 1);
    for (std::string& palavra : palavras) {
        argumentos.push_back(palavra.data());
    }
    argumentos.push_back(nullptr);
    Ambiente bloco(ambiente);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (saida >= 0) {
        // The descriptors passed in are opened close-on-exec. The duplicate made here does not
        // inherit that flag, so the child keeps just the standard stream and not the pipe end
        // itself.
        posix_spawn_file_actions_adddup2(&acoes, saida, STDOUT_FILENO);
    }
    if (erros >= 0) {
        posix_spawn_file_actions_adddup2(&acoes, erros, STDERR_FILENO);
    }
    pid_t processo = -1;
    if (posix_spawnp(&processo, argumentos[0], &acoes, nullptr, argumentos.data(), bloco.ponteiros.data()) != 0) {
        // The process id is unspecified after a failed spawn, so it is set back to the -1 that
        // callers test for.
        processo = -1;
    }
    posix_spawn_file_actions_destroy(&acoes);
    return processo;
}

bool aceitar_em(const QString& caminho, const QProcess& servidor)
{
    QElapsedTimer guarda;
    guarda.start();
    // A server that has started has not necessarily made its socket yet, so the path is polled
    // every 20 ms, for up to `espera_ms`.
    while (!QFile::exists(caminho)) {
        if (guarda.elapsed() > espera_ms || servidor.state() != QProcess::Running) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

}  // namespace

double agora()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ServidorDeSom::ServidorDeSom() = default;

ServidorDeSom::~ServidorDeSom()
{
    parar();
}

// Copies `ambiente_clientes` into the process, so that environment has to be complete before the
// call. Output and errors go to one log named after the program, such as pipewire.log, which
// `iniciar` reads back when the server takes no clients. True means only that the program was
// launched, not that it serves yet.
bool ServidorDeSom::iniciar_processo(QProcess& processo, const QString& programa, const QStringList& argumentos)
{
    processo.setProcessEnvironment(ambiente_clientes);
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.setStandardInputFile(QProcess::nullDevice());
    processo.setStandardOutputFile(pasta.filePath(QFileInfo(programa).fileName() + QStringLiteral(".log")));
    processo.start(programa, argumentos);
    return processo.waitForStarted(espera_ms);
}

// Runs one pactl command to its end and gives its trimmed output, even when it failed. `ok`
// becomes true only for a normal exit with status 0, so a missing program, a crash and a timeout
// all give false.
QString ServidorDeSom::pactl(const QStringList& argumentos, bool* ok) const
{
    QProcess cliente;
    cliente.setProcessEnvironment(ambiente_clientes);
    cliente.start(QStringLiteral("pactl"), argumentos);
    const bool terminou = cliente.waitForFinished(espera_ms) && cliente.exitStatus() == QProcess::NormalExit;
    if (ok != nullptr) {
        *ok = terminou && cliente.exitCode() == 0;
    }
    return QString::fromUtf8(cliente.readAllStandardOutput()).trimmed();
}

QString ServidorDeSom::iniciar()
{
    for (const char* programa : {"pactl", "parec", "dbus-daemon"}) {
        if (QStandardPaths::findExecutable(QString::fromUtf8(programa)).isEmpty()) {
            return QStringLiteral("%1 is needed: scripts/install-deps sound installs it").arg(programa);
        }
    }
    const auto instalado = [](const char* programa) {
        return !QStandardPaths::findExecutable(QString::fromUtf8(programa)).isEmpty();
    };
    // PipeWire counts only when all three programs are there. With any one missing, the choice
    // falls to PulseAudio.
    com_pipewire = instalado("pipewire") && instalado("wireplumber") && instalado("pipewire-pulse");
    if (!com_pipewire && !instalado("pulseaudio")) {
        return QStringLiteral("no sound server: scripts/install-deps sound installs the release's own");
    }
    if (!pasta.isValid()) {
        return QStringLiteral("cannot make a folder for the sound server");
    }
    const QDir raiz(pasta.path());
    for (const char* sub : {"run", "home", "config/pulse", "state", "data"}) {
        raiz.mkpath(QString::fromUtf8(sub));
    }
    // Runtime folders are expected to belong to their user alone, so the group and others get no
    // access to this one.
    QFile::setPermissions(raiz.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Clients never start a server of their own, so that one that finds none finds none.
    QFile conf(raiz.filePath(QStringLiteral("config/pulse/client.conf")));
    if (!conf.open(QIODevice::WriteOnly) || conf.write("autospawn = no\n") < 0) {
        return QStringLiteral("cannot write ") + conf.fileName();
    }
    conf.close();

    ambiente_clientes = QProcessEnvironment::systemEnvironment();
    for (const char* nome : {"DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER", "PULSE_SINK", "PULSE_RUNTIME_PATH",
                             "PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR", "ALSA_CONFIG_PATH", "WAYLAND_DISPLAY"}) {
        // These would lead clients and servers to the sound server, bus or display of the login
        // this runs in, so they are removed before the private folders are set.
        ambiente_clientes.remove(QString::fromUtf8(nome));
    }
    ambiente_clientes.insert(QStringLiteral("HOME"), raiz.filePath(QStringLiteral("home")));
    ambiente_clientes.insert(QStringLiteral("XDG_RUNTIME_DIR"), raiz.filePath(QStringLiteral("run")));
    // The client.conf written above is found through this variable, as pulse/client.conf under the
    // configuration folder.
    ambiente_clientes.insert(QStringLiteral("XDG_CONFIG_HOME"), raiz.filePath(QStringLiteral("config")));
    ambiente_clientes.insert(QStringLiteral("XDG_STATE_HOME"), raiz.filePath(QStringLiteral("state")));
    ambiente_clientes.insert(QStringLiteral("XDG_DATA_HOME"), raiz.filePath(QStringLiteral("data")));

    // The session bus of a login, which WirePlumber and PulseAudio look for.
    QProcess& barramento = processos.emplace_back();
    barramento.setProcessEnvironment(ambiente_clientes);
    // Started here and not by `iniciar_processo`, which would send standard output to a log: the
    // address has to be read from it. Being first in the list, the bus is also the last to be
    // stopped.
    barramento.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!barramento.waitForStarted(espera_ms)) {
        return QStringLiteral("dbus-daemon did not start");
    }
    QElapsedTimer guarda;
    guarda.start();
    // Waits for a whole line, so that an address that arrives in pieces is not cut short.
    while (!barramento.canReadLine() && guarda.elapsed() < espera_ms) {
        barramento.waitForReadyRead(100);
    }
    const QString endereco = QString::fromUtf8(barramento.readLine()).trimmed();
    if (endereco.isEmpty()) {
        return QStringLiteral("dbus-daemon gave no address");
    }
    // Has to come before the sound servers start, since each takes a copy of the environment as it
    // stands at that moment.
    ambiente_clientes.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), endereco);

    // As the user services of a desktop login start them. PulseAudio stays up with no client, as the
    // login's socket would start it again.
    if (com_pipewire) {
        // The order matters: wireplumber and pipewire-pulse are clients of PipeWire, so its socket
        // has to exist before either is started. The `||` stops at the first failure.
        if (!iniciar_processo(processos.emplace_back(), QStringLiteral("pipewire"), {}) ||
            !aceitar_em(raiz.filePath(QStringLiteral("run/pipewire-0")), processos.back())) {
            return QStringLiteral("pipewire did not start: see its log in ") + pasta.path();
        }
        if (!iniciar_processo(processos.emplace_back(), QStringLiteral("wireplumber"), {}) ||
            !iniciar_processo(processos.emplace_back(), QStringLiteral("pipewire-pulse"), {})) {
            return QStringLiteral("wireplumber or pipewire-pulse did not start");
        }
    } else if (!iniciar_processo(processos.emplace_back(), QStringLiteral("pulseaudio"),
                                 {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                                  QStringLiteral("--log-target=stderr")})) {
        return QStringLiteral("pulseaudio did not start");
    }

    bool ok = false;
    QString info;
    guarda.restart();
    // The server is ready when a pactl client gets an answer, not when its process starts. The
    // last answer stays in `info`, from which the name and version are taken below.
    while (!ok && guarda.elapsed() < espera_ms && processos.back().state() == QProcess::Running) {
        QThread::msleep(50);
        info = pactl({QStringLiteral("info")}, &ok);
    }
    if (!ok) {
        QFile registro(pasta.filePath(QFileInfo(processos.back().program()).fileName() + QStringLiteral(".log")));
        const QString saida =
            registro.open(QIODevice::ReadOnly) ? QString::fromUtf8(registro.readAll()) : QStringLiteral("(no log)");
        return QStringLiteral("the sound server did not take clients:\n") + saida;
    }
    // Picks one "Name: value" line out of `info`. The multiline option lets ^ and $ match at each
    // line, so asking for "Server Version" in a text with the line "Server Version: 16.1" gives
    // "16.1". A field that is not there gives an empty text.
    const auto campo = [&](const QString& nome) {
        const QRegularExpression linha(u'^' + nome + QStringLiteral(": (.*)$"), QRegularExpression::MultilineOption);
        return linha.match(info).captured(1).trimmed();
    };
    nome_servidor = campo(QStringLiteral("Server Name")) + u' ' + campo(QStringLiteral("Server Version"));

    const QString sink = QString::fromLatin1(nome_sink);
    pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + sink},
          &ok);
    if (!ok) {
        return QStringLiteral("the null sink could not be made");
    }
    // A suspended sink's monitor records nothing, and loses the start of the sound that wakes it.
    if (!com_pipewire) {
        pactl({QStringLiteral("unload-module"), QStringLiteral("module-suspend-on-idle")});
    }
    // The result is not looked at here, since the loop below asks the server until the choice
    // holds.
    pactl({QStringLiteral("set-default-sink"), sink});
    // The session manager takes the choice in a moment of its own.
    guarda.restart();
    while (pactl({QStringLiteral("get-default-sink")}) != sink) {
        if (guarda.elapsed() > espera_ms) {
            return QStringLiteral("the null sink did not become the default");
        }
        QThread::msleep(50);
    }
    return {};
}

// Nothing here creates a socket at the path "none", so a connection to it fails. The other
// variables stay, the session bus among them.
QProcessEnvironment ServidorDeSom::ambiente_alsa() const
{
    QProcessEnvironment sem_pulse = ambiente_clientes;
    sem_pulse.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + pasta.filePath(QStringLiteral("none")));
    return sem_pulse;
}

// Takes servers off the back of the list and waits for each to end before going on to the next.
// The list is left empty, so a second call, such as the destructor's after an explicit one, does
// nothing.
void ServidorDeSom::parar()
{
    while (!processos.empty()) {
        QProcess& processo = processos.back();
        if (processo.state() != QProcess::NotRunning) {
            processo.terminate();
            // A server held by SIGSTOP does not act on the request to terminate until it is
            // continued. It uses up the whole wait and is then ended by the kill, which works on a
            // stopped process too.
            if (!processo.waitForFinished(espera_ms)) {
                processo.kill();
                processo.waitForFinished(espera_ms);
            }
        }
        processos.pop_back();
    }
}

// The killed process stays in the list, so the order of the others is kept. `parar` later finds it
// not running and just removes it.
void ServidorDeSom::derrubar_servidor_pulse()
{
    for (QProcess& processo : processos) {
        const QString nome = QFileInfo(processo.program()).fileName();
        if (nome == QStringLiteral("pipewire-pulse") || nome == QStringLiteral("pulseaudio")) {
            processo.kill();
            processo.waitForFinished(espera_ms);
        }
    }
}

void ServidorDeSom::sinalizar(const QString& programa, int sinal)
{
    for (QProcess& processo : processos) {
        // The check of the state matters beyond saving a call: the process id of a QProcess that
        // is not running is 0, and kill() with 0 signals this whole process group.
        if (QFileInfo(processo.program()).fileName() == programa && processo.state() == QProcess::Running) {
            kill(pid_t(processo.processId()), sinal);
        }
    }
}

// Takes a copy of the environment as it is now, so `servidor.iniciar()` has to have succeeded
// before this object is made.
Gravacao::Gravacao(const ServidorDeSom& servidor) : ambiente(servidor.ambiente()) {}

Gravacao::~Gravacao()
{
    parar();
}

bool Gravacao::iniciar()
{
    int tubo[2];
    // Close-on-exec keeps both ends out of other children spawned meanwhile. A stray copy of the
    // write end would keep the reader from seeing the end of the stream.
    if (pipe2(tubo, O_CLOEXEC) != 0) {
        return false;
    }
    // The latency that a client of a desktop asks for, and pieces as small.
    processo = lancar({"parec", "--latency-msec=20", std::string("--device=") + ServidorDeSom::nome_sink + ".monitor",
                       "--format=s16le", "--rate=" + std::to_string(taxa_gravacao), "--channels=1", "--raw"},
                      ambiente, tubo[1], -1);
    // The parent's write end has to go, or the read in `ler` would never see the end of the stream
    // after parec exits.
    close(tubo[1]);
    leitura = tubo[0];
    if (processo < 0) {
        return false;
    }
    leitor = std::thread([this] { ler(); });
    QElapsedTimer guarda;
    guarda.start();
    // Waits for a tenth of a second of sound, 22050 / 10 = 2205 samples, so that recording is
    // under way before anything is played.
    while (amostras().size() < std::size_t(taxa_gravacao / 10)) {
        if (guarda.elapsed() > espera_ms || waitpid(processo, nullptr, WNOHANG) != 0) {
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

// Runs on the reader thread until the pipe ends or a read fails. `leitura` is used without the
// lock, so it must stay open and unchanged until this thread is joined.
void Gravacao::ler()
{
    std::vector<char> bloco(1 << 16);
    std::vector<char> restante;  // half a sample, left over from a read
    for (;;) {
        const ssize_t lidos = read(leitura, bloco.data(), bloco.size());
        if (lidos < 0 && errno == EINTR) {
            continue;
        }
        if (lidos <= 0) {
            return;
        }
        // Taken before the lock, so that waiting for another thread does not make the piece look
        // later than it came.
        const double chegada = agora();
        restante.insert(restante.end(), bloco.begin(), bloco.begin() + lidos);
        const std::lock_guard<std::mutex> guarda(trava);
        std::size_t i = 0;
        // Takes whole samples only. With 5 bytes at hand, the pairs at 0 and 2 become samples, `i`
        // ends at 4, and the fifth byte waits for the next read.
        for (; i + 1 < restante.size(); i += 2) {
            const auto baixo = static_cast<uint8_t>(restante[i]);
            const auto alto = static_cast<uint8_t>(restante[i + 1]);
            // The low byte comes first: 0x34 0x12 gives 0x1234, or 4660, and 0xFF 0xFF gives -1.
            // Going through uint8_t keeps a low byte of 0x80 or more from spreading its sign over
            // the high one.
            recebidas.push_back(static_cast<int16_t>(baixo | (alto << 8)));
        }
        restante.erase(restante.begin(), restante.begin() + static_cast<std::ptrdiff_t>(i));
        // Say 2205 samples have come by 10.30 s: the origin is 10.30 - 0.1 = 10.20. If the count
        // is 4410 at 10.45 s, that piece suggests 10.25, which is later, so 10.20 stays.
        origem = std::min(origem, chegada - double(recebidas.size()) / taxa_gravacao);
    }
}

// The order is what lets this end: stopping parec closes the last write end, the reader then sees
// the end of the stream and can be joined, and only after that is its descriptor closed. Each
// member is reset or tested, so a repeated call is harmless.
void Gravacao::parar()
{
    if (processo > 0) {
        kill(processo, SIGTERM);
        waitpid(processo, nullptr, 0);
        processo = -1;
    }
    if (leitor.joinable()) {
        leitor.join();
    }
    if (leitura >= 0) {
        close(leitura);
        leitura = -1;
    }
}

std::vector<int16_t> Gravacao::amostras(std::size_t desde) const
{
    const std::lock_guard<std::mutex> guarda(trava);
    // `desde` is held to the number recorded, so a start beyond the end gives an empty vector and
    // not an iterator out of range. The result is a copy, which the reader thread cannot change.
    return {recebidas.begin() + std::ptrdiff_t(std::min(desde, recebidas.size())), recebidas.end()};
}

void Gravacao::recomecar_relogio()
{
    const std::lock_guard<std::mutex> guarda(trava);
    // Later than any real time, so the next piece sets the origin by itself. The samples and their
    // numbering stay; until that piece comes, `tempo_da_amostra` gives no usable time.
    origem = 1e300;
}

std::size_t Gravacao::quantas() const
{
    const std::lock_guard<std::mutex> guarda(trava);
    return recebidas.size();
}

double Gravacao::tempo_da_amostra(std::size_t i) const
{
    const std::lock_guard<std::mutex> guarda(trava);
    // With an origin of 10.20 s, sample 2205 was played at 10.30 s.
    return origem + double(i) / taxa_gravacao;
}

ExecucaoEmCurso comecar(const std::vector<std::string>& comando, const QProcessEnvironment& ambiente)
{
    ExecucaoEmCurso emcurso;
    int tubo[2];
    if (pipe2(tubo, O_CLOEXEC) != 0) {
        return emcurso;
    }
    // Read before the spawn, so the time measured includes launching the program.
    emcurso.inicio = agora();
    emcurso.processo = lancar(comando, ambiente, -1, tubo[1]);
    close(tubo[1]);
    // Reads must not block, since `esperar` drains this pipe between looks at the process.
    fcntl(tubo[0], F_SETFL, O_NONBLOCK);
    emcurso.erros = tubo[0];
    return emcurso;
}

// To be called once for each run: it reaps the process and closes the error pipe on every way out.
// The limit counts from the start of the command, not from this call.
Execucao esperar(const ExecucaoEmCurso& emcurso, double limite_segundos)
{
    Execucao execucao;
    execucao.inicio = emcurso.inicio;
    const auto ler_erros = [&] {
        char bloco[4096];
        ssize_t lidos = 0;
        // Reads until the pipe is empty for now or at its end. Doing so on each turn keeps a
        // command that writes a lot from blocking on a full pipe.
        while ((lidos = read(emcurso.erros, bloco, sizeof bloco)) > 0) {
            execucao.erros.append(bloco, std::size_t(lidos));
        }
    };
    if (emcurso.processo < 0) {
        close(emcurso.erros);
        return execucao;
    }
    int estado = 0;
    // Looked at every half millisecond, which is how closely the end is timed.
    while (waitpid(emcurso.processo, &estado, WNOHANG) == 0) {
        ler_erros();
        // Past the limit the command is killed and reaped. The result keeps the errors read so
        // far, with a status of -1 and an end of 0.
        if (agora() - emcurso.inicio > limite_segundos) {
            kill(emcurso.processo, SIGKILL);
            waitpid(emcurso.processo, nullptr, 0);
            close(emcurso.erros);
            return execucao;
        }
        usleep(500);
    }
    execucao.fim = agora();
    // What was written between the last look and the exit is still in the pipe.
    ler_erros();
    close(emcurso.erros);
    execucao.estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    return execucao;
}

Execucao executar(const std::vector<std::string>& comando, const QProcessEnvironment& ambiente, double limite_segundos)
{
    return esperar(comecar(comando, ambiente), limite_segundos);
}

std::vector<int16_t> amostras_wav(const QString& arquivo)
{
    QFile wav(arquivo);
    if (!wav.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = wav.readAll();
    std::vector<int16_t> amostras;
    // Skips the header and then takes byte pairs, low byte first. A file of 49 bytes gives the
    // samples at 44 and 46, and its odd last byte is left out; one shorter than 46 bytes gives
    // none.
    for (qsizetype i = 44; i + 1 < bytes.size(); i += 2) {
        const auto baixo = static_cast<uint8_t>(bytes[i]);
        const auto alto = static_cast<uint8_t>(bytes[i + 1]);
        amostras.push_back(static_cast<int16_t>(baixo | (alto << 8)));
    }
    return amostras;
}

Trecho som_audivel(const std::vector<int16_t>& amostras)
{
    // Full scale is 32768, and 60 dB below it is a thousandth of that, 32.8, rounded up to 33.
    constexpr int nivel = 33;  // -60 dBFS
    // Widened to int first, since the magnitude of -32768 does not fit in 16 bits.
    const auto audivel = [](int16_t amostra) { return std::abs(int(amostra)) >= nivel; };
    const auto primeira = std::find_if(amostras.begin(), amostras.end(), audivel);
    if (primeira == amostras.end()) {
        return {};
    }
    const auto ultima = std::find_if(amostras.rbegin(), amostras.rend(), audivel);
    // The distance from the reverse iterator to rend() is already one past the last audible
    // sample. For {0, 40, -50, 0} the result is {1, 3}.
    return {std::size_t(primeira - amostras.begin()), std::size_t(amostras.rend() - ultima)};
}
