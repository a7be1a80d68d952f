// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// say: speaks a text aloud through espeak-ng and exits when the speech has ended.
//
//   say [-v VOICE] [-o FILE] [TEXT...]
//
// The text is the remaining arguments joined by one blank, or standard input when there are none.
// With -o the speech is written to FILE as a WAV file instead of being played.

#include "saida_do_espeak.h"

#include <espeak-ng/espeak_ng.h>
#include <pcaudiolib/audio.h>
#ifdef OMBRELIX_PULSEAUDIO
#include <pulse/simple.h>
#endif
#ifdef OMBRELIX_ALSA
#include <alsa/asoundlib.h>
#endif

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <time.h>

namespace {

constexpr std::string_view uso = "usage: say [-v VOICE] [-o FILE] [TEXT...]";

// Voice names that programs ask for, and the espeak-ng voice that sounds like each. Any other name
// is tried as an espeak-ng voice of its own ("en-us", "pt-br+f3", ...).
// Zarvox is a monotone machine voice: Robosoft keeps the pitch low and narrow, has no intonation,
// and adds echo and roughness.
constexpr std::array<std::pair<std::string_view, std::string_view>, 1> vozes_conhecidas = {{
    {"Zarvox", "en-us+robosoft"},
}};

struct Pedido {
    std::string voz;
    std::optional<std::string> arquivo;
    std::string texto;
};

std::string nome_espeak(const std::string& voz)
{
    for (const auto& [nome, espeak] : vozes_conhecidas) {
        if (nome == voz) {
            return std::string(espeak);
        }
    }
    return voz;
}

// espeak-ng speaks a voice whose variant it cannot load ("en-us+robosoft" without its file) as the voice
// alone, and says nothing of it. Its numbered variants are its own names for files of another name, and
// are left to it.
bool variante_carregavel(const std::string& nome)
{
    const std::string::size_type mais = nome.find('+');
    if (mais == std::string::npos) {
        return true;
    }
    const std::string variante = nome.substr(mais + 1);
    if (variante.empty() || variante.find_first_not_of("0123456789") == std::string::npos) {
        return true;
    }
    const char* dados = nullptr;
    espeak_Info(&dados);
    return dados == nullptr || access((std::string(dados) + "/voices/!v/" + variante).c_str(), R_OK) == 0;
}

std::string mensagem_de(espeak_ng_STATUS estado)
{
    std::array<char, 512> texto{};
    espeak_ng_GetStatusCodeMessage(estado, texto.data(), texto.size());
    return texto.data();
}

// espeak-ng's report of a failure with what it was doing (the file it could not read), on one line.
std::string mensagem_com_contexto(espeak_ng_STATUS estado, espeak_ng_ERROR_CONTEXT contexto)
{
    char* texto = nullptr;
    size_t tamanho = 0;
    std::FILE* memoria = open_memstream(&texto, &tamanho);
    if (memoria == nullptr) {
        return mensagem_de(estado);
    }
    espeak_ng_PrintStatusCodeMessage(estado, memoria, contexto);
    std::fclose(memoria);
    std::string mensagem(texto, tamanho);
    std::free(texto);
    while (!mensagem.empty() && (mensagem.back() == '\n' || mensagem.back() == '.')) {
        mensagem.pop_back();
    }
    std::replace(mensagem.begin(), mensagem.end(), '\n', ' ');
    return mensagem.empty() ? mensagem_de(estado) : mensagem;
}

// The sound device. Where a PulseAudio server answers (PipeWire's pipewire-pulse is one), say plays
// through it directly, in one connection: pcaudiolib reaches the server once to see that it answers and
// again to play, and the first sound would wait for both. Anywhere else, through ALSA's default device,
// with a buffer of say's own size: pcaudiolib leaves it at the largest the device allows, and through
// PipeWire that takes a whole speech in at once and then waits in the drain, where a server that has
// stopped cannot be told from one that plays. Where there is neither, through pcaudiolib's device.
#ifndef OMBRELIX_PULSEAUDIO
struct pa_simple;
#endif
#ifndef OMBRELIX_ALSA
struct snd_pcm_t;
#endif
struct Dispositivo {
    pa_simple* pulse = nullptr;
    snd_pcm_t* alsa = nullptr;
    audio_object* outro = nullptr;
    uint32_t taxa = 0;

    explicit operator bool() const { return pulse != nullptr || alsa != nullptr || outro != nullptr; }
};

// While the sound device is in use, standard error is sent away (calar_erros) and kept here; the device
// is opened beside the loading of espeak-ng.
std::atomic<int> erros_guardados = -1;
std::future<Dispositivo> abertura;

void restaurar_erros()
{
    if (erros_guardados >= 0) {
        std::fflush(stderr);
        dup2(erros_guardados, STDERR_FILENO);
        close(erros_guardados.exchange(-1));
    }
}

// A sound server that stops taking samples (stopped, hung) leaves a call on the device waiting for good,
// and the window that waits for say with it. Each call is timed: once it has waited past the time by
// which the device could have played all the sound handed over to it, and a margin that a slow server
// or a busy machine stays well within, say ends in one line. The timer is the kernel's, so that no
// thread of say's own has to run for it.
constexpr double margem_sem_progresso_s = 1.5;
// A say that was stopped itself (Ctrl+Z in a terminal) finds its timer run out as it goes on: it looks
// again this much later, by when a server that takes samples has taken the ones it was waiting on.
constexpr double segunda_olhada_s = 0.5;

timer_t temporizador{};
bool com_temporizador = false;
std::atomic<const char*> linha_do_alarme = nullptr;
std::atomic<bool> segunda_vez = false;

void armar(double segundos)
{
    itimerspec prazo{};
    prazo.it_value.tv_sec = static_cast<time_t>(segundos);
    prazo.it_value.tv_nsec = static_cast<long>((segundos - double(prazo.it_value.tv_sec)) * 1e9);
    timer_settime(temporizador, 0, &prazo, nullptr);
}

extern "C" void ao_esgotar_o_prazo(int /*sinal*/)
{
    if (!segunda_vez.exchange(true)) {
        armar(segunda_olhada_s);
        return;
    }
    const char* linha = linha_do_alarme;
    const int guardados = erros_guardados;
    const int saida = guardados >= 0 ? guardados : STDERR_FILENO;
    // Only what a signal handler may call: the call that waits cannot be left otherwise.
    (void)!write(saida, linha, std::char_traits<char>::length(linha));
    _exit(1);
}

void preparar_temporizador()
{
    struct sigaction acao = {};
    acao.sa_handler = ao_esgotar_o_prazo;
    sigemptyset(&acao.sa_mask);
    sigaction(SIGALRM, &acao, nullptr);
    sigevent evento{};
    evento.sigev_notify = SIGEV_SIGNAL;
    evento.sigev_signo = SIGALRM;
    com_temporizador = timer_create(CLOCK_MONOTONIC, &evento, &temporizador) == 0;
}

double agora_s()
{
    timespec agora{};
    clock_gettime(CLOCK_MONOTONIC, &agora);
    return double(agora.tv_sec) + double(agora.tv_nsec) / 1e9;
}

// When the device will have played all the sound handed over to it, at its pace from the moment it got
// each piece: a device may take a second of sound in at once and the drain then waits for all of it,
// as ALSA's does through PipeWire.
double fim_previsto = 0;

// Times the call that follows, which hands over `segundos_de_som` of sound, until `desarmar`.
void vigiar(const char* linha, double segundos_de_som)
{
    if (com_temporizador) {
        const double agora = agora_s();
        fim_previsto = std::max(fim_previsto, agora) + segundos_de_som;
        linha_do_alarme = linha;
        segunda_vez = false;
        armar(fim_previsto - agora + margem_sem_progresso_s);
    }
}

void desarmar()
{
    if (com_temporizador) {
        armar(0);
    }
}

constexpr const char* linha_sem_resposta = "say: the sound server does not answer\n";
constexpr const char* linha_parado = "say: the sound device stopped taking the speech\n";

void fechar_dispositivo(Dispositivo& dispositivo)
{
    vigiar(linha_parado, 0);
#ifdef OMBRELIX_PULSEAUDIO
    if (dispositivo.pulse != nullptr) {
        pa_simple_free(dispositivo.pulse);
    }
#endif
#ifdef OMBRELIX_ALSA
    if (dispositivo.alsa != nullptr) {
        snd_pcm_close(dispositivo.alsa);
    }
#endif
    if (dispositivo.outro != nullptr) {
        audio_object_close(dispositivo.outro);
        audio_object_destroy(dispositivo.outro);
    }
    desarmar();
    dispositivo = {};
}

// Waits for the device being opened, if it is, and gives it.
Dispositivo dispositivo_aberto()
{
    return abertura.valid() ? abertura.get() : Dispositivo{};
}

void fechar_o_que_abria()
{
    Dispositivo aberto = dispositivo_aberto();
    fechar_dispositivo(aberto);
}

// The server holds up to 200 ms of speech ahead of the sink: a busy machine keeps say from running for
// tens of milliseconds at a time, and a lead of 10 ms ran dry then and left gaps in the speech. It asks
// for more in pieces of 95 ms, so that PulseAudio, which gives the sink half of what the lead leaves
// beyond two pieces, keeps the sink's own buffer at 5 ms: the speech starts, and the drain ends, within
// milliseconds of the sound, as with a lead of 10 ms. The speech starts once its first 10 ms are there.
constexpr int adiante_ms = 200;
constexpr int pedido_ms = 95;
constexpr int inicio_ms = 10;

#ifdef OMBRELIX_ALSA
// The same lead on ALSA's device, which starts the speech once its first 10 ms are there too.
snd_pcm_t* abrir_alsa(uint32_t taxa)
{
    snd_pcm_t* alsa = nullptr;
    if (snd_pcm_open(&alsa, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        return nullptr;
    }
    snd_pcm_sw_params_t* parametros = nullptr;
    const bool pronto = snd_pcm_set_params(alsa, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, taxa, 1,
                                           adiante_ms * 1000) == 0 &&
                        snd_pcm_sw_params_malloc(&parametros) == 0 &&
                        snd_pcm_sw_params_current(alsa, parametros) == 0 &&
                        snd_pcm_sw_params_set_start_threshold(alsa, parametros, taxa * inicio_ms / 1000) == 0 &&
                        snd_pcm_sw_params(alsa, parametros) == 0;
    snd_pcm_sw_params_free(parametros);
    if (!pronto) {
        snd_pcm_close(alsa);
        return nullptr;
    }
    return alsa;
}
#endif

Dispositivo abrir_sem_vigia(uint32_t taxa)
{
#ifdef OMBRELIX_PULSEAUDIO
    const pa_sample_spec formato{PA_SAMPLE_S16LE, taxa, 1};
    pa_buffer_attr memoria{};
    const auto bytes = [&formato](int ms) { return static_cast<uint32_t>(pa_bytes_per_second(&formato) * ms / 1000); };
    memoria.maxlength = memoria.fragsize = static_cast<uint32_t>(-1);
    memoria.tlength = bytes(adiante_ms);
    memoria.minreq = bytes(pedido_ms);
    memoria.prebuf = bytes(inicio_ms);
    if (pa_simple* pulse = pa_simple_new(nullptr, "say", PA_STREAM_PLAYBACK, nullptr, "Speech", &formato, nullptr,
                                         &memoria, nullptr)) {
        return {pulse, nullptr, nullptr, taxa};
    }
#endif
#ifdef OMBRELIX_ALSA
    snd_pcm_t* alsa = abrir_alsa(taxa);
    return alsa != nullptr ? Dispositivo{nullptr, alsa, nullptr, taxa} : Dispositivo{};
#else
    audio_object* outro = criar_dispositivo_pcaudiolib(nullptr, "say", "Speech");
    if (outro != nullptr && audio_object_open(outro, AUDIO_OBJECT_FORMAT_S16LE, taxa, 1) != 0) {
        audio_object_destroy(outro);
        return {};
    }
    return {nullptr, nullptr, outro, taxa};
#endif
}

Dispositivo abrir_dispositivo(uint32_t taxa)
{
    vigiar(linha_sem_resposta, 0);
    Dispositivo aberto = abrir_sem_vigia(taxa);
    desarmar();
    return aberto;
}

bool escrever_sem_vigia(Dispositivo& destino, const std::vector<int16_t>& pcm)
{
    const std::size_t bytes = pcm.size() * sizeof(int16_t);
#ifdef OMBRELIX_PULSEAUDIO
    if (destino.pulse != nullptr) {
        return pa_simple_write(destino.pulse, pcm.data(), bytes, nullptr) == 0;
    }
#endif
#ifdef OMBRELIX_ALSA
    if (destino.alsa != nullptr) {
        const int16_t* resto = pcm.data();
        auto quadros = static_cast<snd_pcm_uframes_t>(pcm.size());
        bool reaberto = false;
        while (quadros > 0) {
            snd_pcm_sframes_t escritos = snd_pcm_writei(destino.alsa, resto, quadros);
            // A device that ran dry, as on a busy machine, is made ready again and goes on.
            if (escritos < 0 && snd_pcm_recover(destino.alsa, static_cast<int>(escritos), 1) == 0) {
                escritos = 0;
            }
            // PipeWire's device keeps any error that the server reported, and cannot be made ready again:
            // a server held for a moment may give one. A new device takes the rest of the speech, once a
            // piece; one that the server never takes leaves say waiting, until its alarm.
            if (escritos < 0 && !reaberto) {
                reaberto = true;
                snd_pcm_close(destino.alsa);
                destino.alsa = abrir_alsa(destino.taxa);
                if (destino.alsa == nullptr) {
                    return false;
                }
                escritos = 0;
            }
            if (escritos < 0) {
                return false;
            }
            resto += escritos;
            quadros -= static_cast<snd_pcm_uframes_t>(escritos);
        }
        return true;
    }
#endif
    return audio_object_write(destino.outro, pcm.data(), bytes) == 0;
}

bool escrever(Dispositivo& destino, const std::vector<int16_t>& pcm)
{
    if (!destino) {
        return false;
    }
    vigiar(linha_parado, double(pcm.size()) / destino.taxa);
    const bool escrito = escrever_sem_vigia(destino, pcm);
    desarmar();
    return escrito;
}

bool esvaziar(Dispositivo& destino)
{
    vigiar(linha_parado, 0);
#ifdef OMBRELIX_PULSEAUDIO
    if (destino.pulse != nullptr) {
        const bool esvaziado = pa_simple_drain(destino.pulse, nullptr) == 0;
        desarmar();
        return esvaziado;
    }
#endif
#ifdef OMBRELIX_ALSA
    if (destino.alsa != nullptr) {
        const bool esvaziado = snd_pcm_drain(destino.alsa) == 0;
        desarmar();
        return esvaziado;
    }
#endif
    const bool esvaziado = audio_object_drain(destino.outro) == 0;
    desarmar();
    return esvaziado;
}

[[noreturn]] void falhar(const std::string& mensagem)
{
    fechar_o_que_abria();
    restaurar_erros();
    std::cerr << "say: " << mensagem << '\n';
    std::exit(1);
}

Pedido ler_argumentos(int argc, char* argv[])
{
    Pedido pedido;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view argumento = argv[i];
        if (argumento == "--") {
            ++i;
            break;
        }
        if ((argumento == "-v" || argumento == "-o") && i + 1 >= argc) {
            falhar(std::string("option ") + argv[i] + " needs a value\n" + std::string(uso));
        }
        if (argumento == "-v") {
            pedido.voz = argv[++i];
        } else if (argumento == "-o") {
            pedido.arquivo = argv[++i];
        } else if (argumento.size() > 1 && argumento.front() == '-') {
            falhar("unknown option " + std::string(argumento) + "\n" + std::string(uso));
        } else {
            break;
        }
    }
    if (i == argc) {
        pedido.texto.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    for (; i < argc; ++i) {
        if (!pedido.texto.empty()) {
            pedido.texto += ' ';
        }
        pedido.texto += argv[i];
    }
    return pedido;
}

// Samples quieter than this, -60 dBFS, are what sound tools take for silence.
constexpr int nivel_silencio = 33;

bool audivel(short amostra)
{
    return std::abs(amostra) >= nivel_silencio;
}

// For -o: every sample that espeak-ng hands over, to be written once the speech is whole.
std::vector<int16_t> amostras;

int guardar_amostras(short* bloco, int quantidade, espeak_EVENT* /*eventos*/)
{
    if (bloco != nullptr) {
        amostras.insert(amostras.end(), bloco, bloco + quantidade);
    }
    return 0;
}

// Otherwise each piece goes to the sound device as espeak-ng hands it over, so the speech starts while
// the rest is synthesized. Silence is held back until a sound follows it: the pause that ends the speech
// is never played, and say ends with its last sound rather than after the pause. Nor is the silence
// before the first sound (12 ms before the "H" of "Hi"): the speech starts with its first sound.
Dispositivo dispositivo;
std::vector<int16_t> retidas;
bool soou = false;
bool falha_ao_tocar = false;

int tocar_amostras(short* bloco, int quantidade, espeak_EVENT* /*eventos*/)
{
    if (bloco == nullptr) {
        return 0;
    }
    const short* inicio = bloco;
    const short* const fim = bloco + quantidade;
    if (!soou) {
        inicio = std::find_if(inicio, fim, audivel);
        if (inicio == fim) {
            return 0;
        }
        soou = true;
    }
    const short* ultimo_som = fim;
    while (ultimo_som != inicio && !audivel(*(ultimo_som - 1))) {
        --ultimo_som;
    }
    if (ultimo_som == inicio) {
        retidas.insert(retidas.end(), inicio, fim);
        return 0;
    }
    retidas.insert(retidas.end(), inicio, ultimo_som);
    if (!escrever(dispositivo, retidas)) {
        falha_ao_tocar = true;
        return 1;  // ends the synthesis
    }
    retidas.assign(ultimo_som, fim);
    return 0;
}

void escrever_le(std::ofstream& saida, uint32_t valor, int bytes)
{
    for (int b = 0; b < bytes; ++b) {
        saida.put(static_cast<char>((valor >> (8 * b)) & 0xFF));
    }
}

// A WAV file of 16-bit mono PCM.
void escrever_wav(const std::string& caminho, const std::vector<int16_t>& pcm, uint32_t taxa)
{
    std::ofstream saida(caminho, std::ios::binary | std::ios::trunc);
    if (!saida) {
        falhar("cannot write " + caminho);
    }
    const uint32_t bytes_dados = static_cast<uint32_t>(pcm.size() * sizeof(int16_t));
    saida.write("RIFF", 4);
    escrever_le(saida, 36 + bytes_dados, 4);
    saida.write("WAVEfmt ", 8);
    escrever_le(saida, 16, 4);  // size of the format chunk
    escrever_le(saida, 1, 2);   // PCM
    escrever_le(saida, 1, 2);   // one channel
    escrever_le(saida, taxa, 4);
    escrever_le(saida, taxa * 2, 4);  // bytes a second
    escrever_le(saida, 2, 2);         // bytes a frame
    escrever_le(saida, 16, 2);        // bits a sample
    saida.write("data", 4);
    escrever_le(saida, bytes_dados, 4);
    for (const int16_t amostra : pcm) {
        escrever_le(saida, static_cast<uint16_t>(amostra), 2);
    }
    if (!saida.flush()) {
        falhar("cannot write " + caminho);
    }
}

// The sound libraries write lines of their own to standard error when there is no device to play on;
// while the device is in use, those are sent away and say reports in one line of its own.
void calar_erros()
{
    std::fflush(stderr);
    erros_guardados = dup(STDERR_FILENO);
    const int nulo = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nulo >= 0) {
        dup2(nulo, STDERR_FILENO);
        close(nulo);
    }
}

// The rate of espeak-ng's own voices, at which the device is opened before the voice is known.
constexpr uint32_t taxa_comum = 22050;

// Turns the text into samples, in the voice already chosen, with the pause that ends it, and hands them
// to `receber` piece by piece.
espeak_ng_STATUS sintetizar(const std::string& texto, t_espeak_callback* receber)
{
    espeak_SetSynthCallback(receber);
    const espeak_ng_STATUS estado = espeak_ng_Synthesize(texto.c_str(), texto.size() + 1, 0, POS_CHARACTER, 0,
                                                         espeakCHARS_UTF8 | espeakENDPAUSE, nullptr, nullptr);
    return estado == ENS_OK ? espeak_ng_Synchronize() : estado;
}

// Speaks the text on the sound device being opened and returns once the last sound has been heard.
void falar(const std::string& texto, uint32_t taxa)
{
    dispositivo = dispositivo_aberto();
    if (dispositivo && taxa != taxa_comum) {
        fechar_dispositivo(dispositivo);
        dispositivo = abrir_dispositivo(taxa);
    }
    if (!dispositivo) {
        falhar("no sound device to play the speech on");
    }
    const espeak_ng_STATUS estado = sintetizar(texto, tocar_amostras);
    falha_ao_tocar = falha_ao_tocar || !esvaziar(dispositivo);
    fechar_dispositivo(dispositivo);
    restaurar_erros();
    if (falha_ao_tocar) {
        falhar("the sound device failed while playing the speech");
    }
    if (estado != ENS_OK) {
        falhar("cannot speak: " + mensagem_de(estado));
    }
}

// Nobody is left to hear the speech once the program that started say has gone (killed, crashed, its
// session ended): the kernel then sends say the signal that stops it, as SIGTERM from anyone does. A
// parent that went before that was asked for has already left say to another, and say stops at once.
void acompanhar_quem_chamou()
{
    const pid_t quem_chamou = getppid();
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) == 0 && getppid() != quem_chamou) {
        raise(SIGTERM);
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    acompanhar_quem_chamou();
    const Pedido pedido = ler_argumentos(argc, argv);
    if (!pedido.arquivo) {
        preparar_temporizador();
        // Reaching the sound server takes about as long as loading espeak-ng: the two go side by side.
        calar_erros();
        abertura = std::async(std::launch::async, abrir_dispositivo, taxa_comum);
    }

    espeak_ng_InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT contexto = nullptr;
    if (const espeak_ng_STATUS estado = espeak_ng_Initialize(&contexto); estado != ENS_OK) {
        falhar("cannot start espeak-ng: " + mensagem_com_contexto(estado, contexto) +
               ": install the package espeak-ng-data");
    }
    if (!pedido.voz.empty()) {
        const std::string nome = nome_espeak(pedido.voz);
        if (!variante_carregavel(nome) && nome != pedido.voz) {
            falhar("espeak-ng cannot load the voice '" + pedido.voz + "' (" + nome +
                   "): install the package espeak-ng-data");
        }
        if (!variante_carregavel(nome) || espeak_ng_SetVoiceByName(nome.c_str()) != ENS_OK) {
            falhar("unknown voice '" + pedido.voz + "'");
        }
    }
    if (const espeak_ng_STATUS estado = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
        estado != ENS_OK) {
        falhar("cannot speak: " + mensagem_de(estado));
    }

    const auto taxa = static_cast<uint32_t>(espeak_ng_GetSampleRate());
    if (pedido.arquivo) {
        if (const espeak_ng_STATUS estado = sintetizar(pedido.texto, guardar_amostras); estado != ENS_OK) {
            falhar("cannot speak: " + mensagem_de(estado));
        }
        escrever_wav(*pedido.arquivo, amostras, taxa);
    } else {
        falar(pedido.texto, taxa);
    }
    espeak_ng_Terminate();
    return 0;
}
