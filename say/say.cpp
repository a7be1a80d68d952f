// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// say: speaks a text aloud through espeak-ng and exits when the speech has ended.
//
//   say [-v VOICE] [-o FILE] [TEXT...]
//
// The text is the remaining arguments joined by one blank, or standard input when there are none.
// With -o the speech is written to FILE as a WAV file instead of being played.

#include <espeak-ng/espeak_ng.h>
#include <pcaudiolib/audio.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

std::string mensagem_de(espeak_ng_STATUS estado)
{
    std::array<char, 512> texto{};
    espeak_ng_GetStatusCodeMessage(estado, texto.data(), texto.size());
    return texto.data();
}

[[noreturn]] void falhar(const std::string& mensagem)
{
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

// Collects the samples that espeak-ng hands over, to be played or written.
std::vector<int16_t> amostras;

int guardar_amostras(short* bloco, int quantidade, espeak_EVENT* /*eventos*/)
{
    if (bloco != nullptr) {
        amostras.insert(amostras.end(), bloco, bloco + quantidade);
    }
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
int calar_erros()
{
    std::fflush(stderr);
    const int copia = dup(STDERR_FILENO);
    const int nulo = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nulo >= 0) {
        dup2(nulo, STDERR_FILENO);
        close(nulo);
    }
    return copia;
}

void restaurar_erros(int copia)
{
    if (copia >= 0) {
        std::fflush(stderr);
        dup2(copia, STDERR_FILENO);
        close(copia);
    }
}

// Turns the text into samples, in the voice already chosen.
espeak_ng_STATUS sintetizar(const std::string& texto)
{
    espeak_ng_STATUS estado = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
    if (estado == ENS_OK) {
        espeak_SetSynthCallback(guardar_amostras);
        estado = espeak_ng_Synthesize(texto.c_str(), texto.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                                      nullptr);
    }
    return estado == ENS_OK ? espeak_ng_Synchronize() : estado;
}

// Plays the samples on the default sound device and returns once they have been heard.
void tocar(const std::vector<int16_t>& pcm, uint32_t taxa)
{
    const int erros = calar_erros();
    audio_object* saida = create_audio_device_object(nullptr, "say", "Speech");
    const bool aberta = saida != nullptr && audio_object_open(saida, AUDIO_OBJECT_FORMAT_S16LE, taxa, 1) == 0;
    bool tocou = false;
    if (aberta) {
        tocou =
            audio_object_write(saida, pcm.data(), pcm.size() * sizeof(int16_t)) == 0 && audio_object_drain(saida) == 0;
        audio_object_close(saida);
    }
    if (saida != nullptr) {
        audio_object_destroy(saida);
    }
    restaurar_erros(erros);
    if (!aberta) {
        falhar("no sound device to play the speech on");
    }
    if (!tocou) {
        falhar("the sound device failed while playing the speech");
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    const Pedido pedido = ler_argumentos(argc, argv);

    espeak_ng_InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT contexto = nullptr;
    if (const espeak_ng_STATUS estado = espeak_ng_Initialize(&contexto); estado != ENS_OK) {
        espeak_ng_PrintStatusCodeMessage(estado, stderr, contexto);
        falhar("cannot start espeak-ng: " + mensagem_de(estado));
    }

    if (!pedido.voz.empty() && espeak_ng_SetVoiceByName(nome_espeak(pedido.voz).c_str()) != ENS_OK) {
        falhar("unknown voice '" + pedido.voz + "'");
    }

    if (const espeak_ng_STATUS estado = sintetizar(pedido.texto); estado != ENS_OK) {
        falhar("cannot speak: " + mensagem_de(estado));
    }
    const auto taxa = static_cast<uint32_t>(espeak_ng_GetSampleRate());
    if (pedido.arquivo) {
        escrever_wav(*pedido.arquivo, amostras, taxa);
    } else {
        tocar(amostras, taxa);
    }
    espeak_ng_Terminate();
    return 0;
}
