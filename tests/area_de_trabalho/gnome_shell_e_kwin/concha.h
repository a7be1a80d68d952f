// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A desktop shell that the program runs in, as the test starts it and works it, on the row's session:
// what it knows of the program's window, a person's keys and pointer there, and what it shows of it.
// GNOME Shell's (gnome_shell.h) and KWin's (kwin.h) ways of doing each are apart.
#pragma once

#include "sessao_de_area_de_trabalho.h"

#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

class Concha {
public:
    // `titulo` is the program's window's title, by which the shell's scripts find it.
    Concha(SessaoDeAreaDeTrabalho& sessao, QString titulo);
    virtual ~Concha();
    Concha(const Concha&) = delete;
    Concha& operator=(const Concha&) = delete;

    // Starts the shell at `escala_pedida`, in the dark scheme or not. Gives the reason when it cannot be
    // set up so, with `nao_iniciou` set when it exited or hung at its start; fails the test when
    // something that should work did not.
    virtual QString abrir(double escala_pedida, bool escuro, bool& nao_iniciou) = 0;

    // The program's window as the shell has it: its frame, whether it is active, the desktop entry and
    // icon that the shell took for it.
    virtual QJsonObject janela() = 0;

    // Gives the window the focus, as opening it from the shell's launcher does, where that is needed.
    virtual void focar_janela() {}

    // The Qt platform that the program runs on in this shell's session.
    virtual QString plataforma() const { return QStringLiteral("wayland"); }

    // Presses the keys, by their X names (Tab, space; a chord as Control_L+End), then types the text, into
    // the active window.
    virtual void teclar(const QStringList& teclas, const QString& texto = {}) = 0;

    // Moves the pointer to the point (x, y) of the screen, in logical pixels.
    virtual void apontar(int x, int y) = 0;

    // Asks the shell to close the window, as its close button or Alt+F4 does.
    virtual void pedir_fechamento() = 0;

    // Whether the shell has taken the window for a hung one: how it showed it, or empty.
    virtual QString sem_resposta() = 0;

    // A screenshot of the window alone, as the shell shows it, in the screen's pixels.
    virtual QImage capturar() = 0;

    // A screenshot of where the shell shows that it took the window for a hung one.
    virtual QImage capturar_tela() = 0;

protected:
    // Starts `comando` as the shell, with the session's environment and its output in the shell's log.
    bool iniciar(const QString& comando, const QStringList& argumentos);

    // Waits for the shell to be `pronta`, or to exit; once it is, its Wayland display `soquete`, if it
    // has one, is the session's. Gives the reason when it has not started, `falha` and where its log is, and sets
    // `nao_iniciou`.
    QString esperar_inicio(const std::function<bool()>& pronta, const QString& falha, const QString& soquete,
                           bool& nao_iniciou);

    SessaoDeAreaDeTrabalho& sessao;
    const QString titulo;
    const QString registro_concha;
    QProcess processo_concha;
};

// A text as a JavaScript string literal.
QString em_javascript(const QString& texto);

// The first JSON value of a text that holds one, a bare one included.
QJsonValue json(const QString& texto);
