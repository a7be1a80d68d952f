// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the checks of the window's wait for a command share: the command, and what reaches the window.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <vector>

extern char** environ;

// The events that reach a widget or its window while `durante` is set, and the widget's closes.
class registro_de_eventos : public QObject {
public:
    explicit registro_de_eventos(QWidget& janela) : janela(janela) {}
    std::atomic<bool> durante = false;
    std::vector<QEvent::Type> recebidos;
    int fechamentos = 0;

    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (durante) {
            recebidos.push_back(evento->type());
        }
        if (objeto == &janela && evento->type() == QEvent::Close) {
            ++fechamentos;
        }
        return false;
    }

private:
    QWidget& janela;
};

// A command that runs until the test closes its standard input: `cat`, reading a pipe.
struct comando_em_espera {
    pid_t pid = -1;
    int escrita = -1;

    bool iniciar()
    {
        int cano[2];
        if (::pipe2(cano, O_CLOEXEC) != 0) {
            return false;
        }
        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        posix_spawn_file_actions_adddup2(&acoes, cano[0], STDIN_FILENO);
        char* const argumentos[] = {const_cast<char*>("cat"), nullptr};
        const bool iniciou = posix_spawnp(&pid, "cat", &acoes, nullptr, argumentos, environ) == 0;
        posix_spawn_file_actions_destroy(&acoes);
        ::close(cano[0]);
        escrita = cano[1];
        return iniciou;
    }
    void terminar()
    {
        if (escrita >= 0) {
            ::close(escrita);
            escrita = -1;
        }
    }
};
