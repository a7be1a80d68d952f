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

#include <cstdint>
#include <mutex>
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

    // Sends the program an event with no arguments, as from the compositor, after the last whole
    // message that the compositor has sent.
    void enviar_evento(std::uint32_t objeto, std::uint16_t codigo);

private:
    void retransmitir();
    void atender(int programa);

    std::string caminho_compositor;
    QString erro_escuta;
    int escuta = -1;
    int despertar[2] = {-1, -1};  // a pipe that wakes the thread: a byte for an event, its end to stop

    std::mutex guarda;
    std::vector<std::uint32_t> eventos_pendentes;  // whole messages, in words
    std::thread linha;
};
