// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "intermediario_wayland.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

// As many descriptors as libwayland sends along with one write.
constexpr std::size_t maximo_descritores = 28;
// A Wayland message begins with the object's id and a word that holds its size in bytes (upper half)
// and its opcode (lower half).
constexpr std::size_t tamanho_cabecalho = 8;

// The opcodes of the requests and events looked at, in the order of each interface's protocol file.
constexpr std::uint32_t codigo_get_registry = 1;     // wl_display: sync, get_registry
constexpr std::uint32_t codigo_bind = 0;             // wl_registry: bind
constexpr std::uint32_t codigo_get_xdg_surface = 2;  // xdg_wm_base: destroy, create_positioner, get_xdg_surface,
constexpr std::uint32_t codigo_pong = 3;             // pong
constexpr std::uint16_t codigo_ping = 0;             // xdg_wm_base's events: ping
constexpr std::uint32_t codigo_get_toplevel = 1;     // xdg_surface: destroy, get_toplevel

struct fluxo {
    std::vector<char> bytes;
    std::vector<int> descritores;
};

bool preencher_endereco(const std::string& caminho, sockaddr_un& endereco)
{
    endereco = {};
    endereco.sun_family = AF_UNIX;
    if (caminho.size() >= sizeof endereco.sun_path) {
        return false;
    }
    std::memcpy(endereco.sun_path, caminho.c_str(), caminho.size() + 1);
    return true;
}

int conectar(const std::string& caminho)
{
    sockaddr_un endereco;
    if (!preencher_endereco(caminho, endereco)) {
        return -1;
    }
    const int soquete = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (soquete >= 0 && ::connect(soquete, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) != 0) {
        ::close(soquete);
        return -1;
    }
    return soquete;
}

// Appends what the socket has to the stream, the descriptors that came with it included. False at the
// end of the connection.
bool ler(int soquete, fluxo& destino)
{
    char dados[4096];
    alignas(cmsghdr) char controle[CMSG_SPACE(sizeof(int) * maximo_descritores)];
    iovec vetor{dados, sizeof dados};
    msghdr mensagem{};
    mensagem.msg_iov = &vetor;
    mensagem.msg_iovlen = 1;
    mensagem.msg_control = controle;
    mensagem.msg_controllen = sizeof controle;
    ssize_t lidos;
    do {
        lidos = ::recvmsg(soquete, &mensagem, MSG_CMSG_CLOEXEC);
    } while (lidos < 0 && errno == EINTR);
    if (lidos <= 0) {
        return false;
    }
    for (cmsghdr* parte = CMSG_FIRSTHDR(&mensagem); parte != nullptr; parte = CMSG_NXTHDR(&mensagem, parte)) {
        if (parte->cmsg_level == SOL_SOCKET && parte->cmsg_type == SCM_RIGHTS) {
            const std::size_t quantos = (parte->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < quantos; ++i) {
                int descritor;
                std::memcpy(&descritor, CMSG_DATA(parte) + i * sizeof(int), sizeof(int));
                destino.descritores.push_back(descritor);
            }
        }
    }
    destino.bytes.insert(destino.bytes.end(), dados, dados + lidos);
    return true;
}

// Writes the first `tamanho` bytes of the stream, with as many of its descriptors as go along, and
// takes them out of it. The descriptors travel with the first bytes, so they are never later than the
// message that uses them.
bool escrever(int soquete, fluxo& origem, std::size_t tamanho)
{
    std::size_t escrito_total = 0;
    while (escrito_total < tamanho) {
        iovec vetor{origem.bytes.data() + escrito_total, tamanho - escrito_total};
        msghdr mensagem{};
        mensagem.msg_iov = &vetor;
        mensagem.msg_iovlen = 1;
        alignas(cmsghdr) char controle[CMSG_SPACE(sizeof(int) * maximo_descritores)];
        const std::size_t quantos = std::min(origem.descritores.size(), maximo_descritores);
        if (quantos > 0) {
            mensagem.msg_control = controle;
            mensagem.msg_controllen = CMSG_SPACE(sizeof(int) * quantos);
            cmsghdr* parte = CMSG_FIRSTHDR(&mensagem);
            parte->cmsg_level = SOL_SOCKET;
            parte->cmsg_type = SCM_RIGHTS;
            parte->cmsg_len = CMSG_LEN(sizeof(int) * quantos);
            std::memcpy(CMSG_DATA(parte), origem.descritores.data(), sizeof(int) * quantos);
        }
        const ssize_t escritos = ::sendmsg(soquete, &mensagem, MSG_NOSIGNAL);
        if (escritos < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        const auto fim_enviados = origem.descritores.begin() + static_cast<std::ptrdiff_t>(quantos);
        std::for_each(origem.descritores.begin(), fim_enviados, ::close);
        origem.descritores.erase(origem.descritores.begin(), fim_enviados);
        escrito_total += static_cast<std::size_t>(escritos);
    }
    origem.bytes.erase(origem.bytes.begin(), origem.bytes.begin() + static_cast<std::ptrdiff_t>(tamanho));
    return true;
}

// The bytes of the whole messages at the stream's start: what can go on without splitting one.
std::size_t tamanho_das_mensagens_inteiras(const std::vector<char>& bytes)
{
    std::size_t inicio = 0;
    while (bytes.size() - inicio >= tamanho_cabecalho) {
        std::uint32_t tamanho_e_codigo;
        std::memcpy(&tamanho_e_codigo, bytes.data() + inicio + 4, sizeof tamanho_e_codigo);
        const std::size_t tamanho = tamanho_e_codigo >> 16;
        if (tamanho < tamanho_cabecalho || bytes.size() - inicio < tamanho) {
            break;
        }
        inicio += tamanho;
    }
    return inicio;
}

void fechar_descritores(fluxo& fluxo)
{
    std::for_each(fluxo.descritores.begin(), fluxo.descritores.end(), ::close);
    fluxo.descritores.clear();
}

}  // namespace

intermediario_wayland::intermediario_wayland(const QString& caminho_proprio, const QString& caminho_compositor)
    : caminho_compositor(caminho_compositor.toStdString())
{
    sockaddr_un endereco;
    if (!preencher_endereco(caminho_proprio.toStdString(), endereco)) {
        erro_escuta = QStringLiteral("path too long: ") + caminho_proprio;
        return;
    }
    escuta = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (escuta < 0 || ::bind(escuta, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) != 0 ||
        ::listen(escuta, 4) != 0 || ::pipe2(despertar, O_CLOEXEC) != 0) {
        erro_escuta = QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(": ") + caminho_proprio;
        return;
    }
    linha = std::thread(&intermediario_wayland::retransmitir, this);
}

intermediario_wayland::~intermediario_wayland()
{
    if (linha.joinable()) {
        ::close(despertar[1]);
        linha.join();
    } else if (despertar[1] >= 0) {
        ::close(despertar[1]);
    }
    for (const int descritor : {escuta, despertar[0]}) {
        if (descritor >= 0) {
            ::close(descritor);
        }
    }
}

void intermediario_wayland::enviar_evento(std::uint32_t objeto, std::uint16_t codigo,
                                          const std::vector<std::uint32_t>& argumentos)
{
    {
        const std::lock_guard<std::mutex> trava(guarda);
        const std::size_t tamanho = tamanho_cabecalho + argumentos.size() * sizeof(std::uint32_t);
        eventos_pendentes.push_back(objeto);
        eventos_pendentes.push_back(static_cast<std::uint32_t>(tamanho << 16) | codigo);
        eventos_pendentes.insert(eventos_pendentes.end(), argumentos.begin(), argumentos.end());
    }
    const char sinal = 1;
    [[maybe_unused]] const ssize_t escritos = ::write(despertar[1], &sinal, 1);
}

std::uint32_t intermediario_wayland::id_de(const std::string& interface)
{
    const std::lock_guard<std::mutex> trava(guarda);
    const auto achado = ids.find(interface);
    return achado != ids.end() ? achado->second : 0;
}

void intermediario_wayland::pingar(std::uint32_t serial)
{
    const std::uint32_t xdg_wm_base = id_de("xdg_wm_base");
    {
        const std::lock_guard<std::mutex> trava(guarda);
        pings_proprios.insert(serial);
    }
    enviar_evento(xdg_wm_base, codigo_ping, {serial});
}

bool intermediario_wayland::respondeu(std::uint32_t serial)
{
    const std::lock_guard<std::mutex> trava(guarda);
    return pongs.count(serial) != 0;
}

// Notes what a request of the program makes or answers, and says whether it goes on to the compositor.
bool intermediario_wayland::passar_pedido(const char* mensagem, std::size_t tamanho)
{
    const std::size_t palavras = tamanho / sizeof(std::uint32_t);
    std::vector<std::uint32_t> m(palavras);
    std::memcpy(m.data(), mensagem, palavras * sizeof(std::uint32_t));
    const std::uint32_t objeto = m[0];
    const std::uint32_t codigo = m[1] & 0xFFFF;
    const std::lock_guard<std::mutex> trava(guarda);
    const auto id = [&](const char* interface) {
        const auto achado = ids.find(interface);
        return achado != ids.end() ? achado->second : 0;
    };
    if (objeto == 1 && codigo == codigo_get_registry && palavras >= 3) {
        registros.insert(m[2]);
    } else if (registros.count(objeto) != 0 && codigo == codigo_bind && palavras >= 4) {
        // bind(name, interface, version, id): the interface's name is a string, its length (with the
        // terminating zero) then its bytes, padded to a whole word.
        const std::size_t comprimento = m[3];
        const std::size_t palavras_do_nome = (comprimento + 3) / 4;
        if (comprimento > 0 && palavras >= 4 + palavras_do_nome + 2) {
            const std::string nome(mensagem + 16, comprimento - 1);
            ids.emplace(nome, m[4 + palavras_do_nome + 1]);
        }
    } else if (objeto == id("xdg_wm_base") && codigo == codigo_get_xdg_surface && palavras >= 3) {
        xdg_surfaces.insert(m[2]);
    } else if (xdg_surfaces.count(objeto) != 0 && codigo == codigo_get_toplevel && palavras >= 3) {
        ids.emplace("xdg_toplevel", m[2]);
    } else if (objeto == id("xdg_wm_base") && codigo == codigo_pong && palavras >= 3 &&
               pings_proprios.count(m[2]) != 0) {
        pongs.insert(m[2]);
        return false;
    }
    return true;
}

void intermediario_wayland::retransmitir()
{
    for (;;) {
        pollfd esperas[] = {{escuta, POLLIN, 0}, {despertar[0], POLLIN, 0}};
        if (::poll(esperas, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (esperas[1].revents != 0) {
            char sinal;
            if (::read(despertar[0], &sinal, 1) <= 0) {
                return;  // the test is done
            }
        }
        if ((esperas[0].revents & POLLIN) != 0) {
            const int programa = ::accept4(escuta, nullptr, nullptr, SOCK_CLOEXEC);
            if (programa >= 0) {
                atender(programa);
                ::close(programa);
            }
        }
    }
}

// Carries one connection until either end closes it or the test is done.
void intermediario_wayland::atender(int programa)
{
    const int compositor = conectar(caminho_compositor);
    if (compositor < 0) {
        return;  // the program sees its connection closed, as with no compositor there
    }
    {
        const std::lock_guard<std::mutex> trava(guarda);  // ids are the connection's own
        registros.clear();
        xdg_surfaces.clear();
        ids.clear();
    }
    fluxo pedidos;  // from the program to the compositor
    fluxo eventos;  // from the compositor to the program
    bool aberta = true;
    while (aberta) {
        pollfd esperas[] = {{programa, POLLIN, 0}, {compositor, POLLIN, 0}, {despertar[0], POLLIN, 0}};
        if (::poll(esperas, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (esperas[0].revents != 0) {
            // Whole messages, each looked at; the descriptors go along with the first of them.
            aberta = ler(programa, pedidos);
            const std::size_t inteiras = tamanho_das_mensagens_inteiras(pedidos.bytes);
            fluxo adiante;
            adiante.descritores.swap(pedidos.descritores);
            for (std::size_t inicio = 0; inicio < inteiras;) {
                std::uint32_t tamanho_e_codigo;
                std::memcpy(&tamanho_e_codigo, pedidos.bytes.data() + inicio + 4, sizeof tamanho_e_codigo);
                const std::size_t tamanho = tamanho_e_codigo >> 16;
                if (passar_pedido(pedidos.bytes.data() + inicio, tamanho)) {
                    adiante.bytes.insert(adiante.bytes.end(),
                                         pedidos.bytes.begin() + static_cast<std::ptrdiff_t>(inicio),
                                         pedidos.bytes.begin() + static_cast<std::ptrdiff_t>(inicio + tamanho));
                }
                inicio += tamanho;
            }
            pedidos.bytes.erase(pedidos.bytes.begin(), pedidos.bytes.begin() + static_cast<std::ptrdiff_t>(inteiras));
            aberta = aberta && escrever(compositor, adiante, adiante.bytes.size());
            fechar_descritores(adiante);
        }
        if (aberta && esperas[1].revents != 0) {
            // Only whole messages go on, so that what the program has read always ends between two of
            // them, where an event of the test's own fits.
            aberta =
                ler(compositor, eventos) && escrever(programa, eventos, tamanho_das_mensagens_inteiras(eventos.bytes));
        }
        if (aberta && esperas[2].revents != 0) {
            char sinal;
            if (::read(despertar[0], &sinal, 1) <= 0) {
                break;  // the test is done
            }
            fluxo proprios;
            {
                const std::lock_guard<std::mutex> trava(guarda);
                const auto* inicio = reinterpret_cast<const char*>(eventos_pendentes.data());
                proprios.bytes.assign(inicio, inicio + eventos_pendentes.size() * sizeof(std::uint32_t));
                eventos_pendentes.clear();
            }
            aberta = escrever(programa, proprios, proprios.bytes.size());
        }
    }
    fechar_descritores(pedidos);
    fechar_descritores(eventos);
    ::close(compositor);
}
