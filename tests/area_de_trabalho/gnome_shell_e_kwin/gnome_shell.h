// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// GNOME Shell, headless, as the test starts and works it: what it knows of the window is asked of its
// Eval, open under --unsafe-mode; a person's keys and pointer are its own virtual devices; what it shows
// is read from its own screenshots.
#pragma once

#include "concha.h"

#include <QSize>

class ConchaGnome : public Concha {
public:
    using Concha::Concha;

    // The screen, in its pixels: room for the window at scale 2, and for a zoomed view centred on any
    // point of the window away from its corner.
    static constexpr QSize tela{3360, 2100};

    // At the scale nearest to the one wanted of those mutter offers, set as GNOME's settings panel sets it.
    QString abrir(double escala_pedida, bool escuro, bool& nao_iniciou) override;
    // With the app its window tracker gives the window.
    QJsonObject janela() override;
    // Focused, as a window opened from the dash is, out of the overview that the shell starts in: keys
    // go to the focused window, and the screenshot is of it.
    void focar_janela() override;
    // On the shell's own virtual keyboard.
    void teclar(const QStringList& teclas, const QString& texto) override;
    // The shell's own virtual pointer.
    void apontar(int x, int y) override;
    // The window's delete, which its close button calls.
    void pedir_fechamento() override;
    // The "not responding" dialog, shown now.
    QString sem_resposta() override;
    // The screen's area under the window's frame: GNOME Shell's screenshot of a window is of the window's
    // own buffer, which Qt draws at the next whole scale and mutter scales down on the screen.
    QImage capturar() override;
    // The whole screen, where the dialog is, beside the window.
    QImage capturar_tela() override;

protected:
    // Starts the shell with its display, waiting until it is up; gives the reason when it did not start.
    virtual QString iniciar_gnome_shell(bool& nao_iniciou);
    // Sets the scale nearest to the one wanted; gives the reason when it is not the one wanted.
    virtual QString escolher_escala(double escala_pedida);
    // Waits until the shell has started up, its Wayland display `soquete`, if any, the session's.
    QString esperar_pronta(const QString& soquete, const QString& falha, bool& nao_iniciou);

    // GNOME Shell's answer to a piece of its own JavaScript, as JSON; `erro` is set when it threw.
    QJsonValue avaliar(const QString& codigo, QString* erro = nullptr) const;
};
