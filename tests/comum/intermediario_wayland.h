// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A go-between on a program's Wayland connection. It passes the program's requests to the compositor
// and the compositor's events to the program, bytes and file descriptors alike, and can put an event of
// its own between two of the compositor's messages. The program cannot tell that event from one the
// compositor sent, and it needs nothing of the compositor but the Wayland wire format, which every
// compositor and every version of one speaks alike.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class intermediario_wayland {
public:
    // Listens at caminho_proprio and carries each connection it accepts on to caminho_compositor, one
    // at a time, on a thread of its own: the test may block while the program talks.
    intermediario_wayland(const QString& caminho_proprio, const QString& caminho_compositor);
    ~intermediario_wayland();
    intermediario_wayland(const intermediario_wayland&) = delete;
    intermediario_wayland& operator=(const intermediario_wayland&) = delete;

    // Empty once it listens; otherwise what failed.
    QString erro() const { return erro_escuta; }

    // Sends the program an event, as from the compositor, with its arguments as words, after the last
    // whole message that the compositor has sent.
    void enviar_evento(std::uint32_t objeto, std::uint16_t codigo, const std::vector<std::uint32_t>& argumentos = {});

    // The id of the program's first object of `interface`, 0 before it has one: a global that it bound
    // ("xdg_wm_base", "wl_compositor", ...) or its first "xdg_toplevel".
    std::uint32_t id_de(const std::string& interface);

    // Pings the program as a compositor does, with xdg_wm_base.ping. Its answer is the test's: it is
    // kept, and not passed on to the compositor, which never sent the ping.
    void pingar(std::uint32_t serial);
    bool respondeu(std::uint32_t serial);

private:
    void retransmitir();
    void atender(int programa);
    bool passar_pedido(const char* mensagem, std::size_t tamanho);

    std::string caminho_compositor;
    QString erro_escuta;
    int escuta = -1;
    int despertar[2] = {-1, -1};  // a pipe that wakes the thread: a byte for an event, its end to stop

    std::mutex guarda;
    std::vector<std::uint32_t> eventos_pendentes;  // whole messages, in words
    // What the program's requests have shown so far, for the connection being carried.
    std::set<std::uint32_t> registros;
    std::set<std::uint32_t> xdg_surfaces;
    std::map<std::string, std::uint32_t> ids;
    std::set<std::uint32_t> pings_proprios;
    std::set<std::uint32_t> pongs;
    std::thread linha;
};
