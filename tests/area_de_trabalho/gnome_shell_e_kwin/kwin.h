// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// KWin, nested on an X server, as the test starts and works it: what it knows of the window is asked of
// its scripts, which print to its log; a person's keys and pointer are input on its X window; what it
// shows is read from the X server's image of its output.
#pragma once

#include "concha.h"

#include <QList>
#include <QRect>

class ConchaKwin : public Concha {
public:
    using Concha::Concha;

    // At the scale set as Plasma's display settings set it, through KWin's output management.
    QString abrir(double escala_pedida, bool escuro, bool& nao_iniciou) override;
    // From a script that prints it once.
    QJsonObject janela() override;
    // xdotool's keys, on KWin's X window.
    void teclar(const QStringList& teclas, const QString& texto) override;
    // In the X window's pixels, which KWin's logical ones are scaled to.
    void apontar(int x, int y) override;
    // A script that activates the window and closes it, as the close button does.
    void pedir_fechamento() override;
    // "(Not Responding)" in the caption, at any time since the window opened.
    QString sem_resposta() override;
    // The window's frame, in KWin's logical pixels, scaled on its X window.
    QImage capturar() override;
    // The caption is on the window.
    QImage capturar_tela() override;

protected:
    // The environment of a Plasma session, in which KWin and the program run as they do there.
    void entrar_no_plasma();

    // The rectangle `quadro` of the X server's screen, in its pixels.
    QImage capturar_da_tela_x(const QRect& quadro) const;

    // Runs a KWin script once; what it prints goes to KWin's log, prefixed with "js: ".
    QString executar_script(const QString& codigo, bool manter = false);

    // What KWin's scripts have printed after `marca`, one JSON value a line.
    QList<QJsonValue> impresso(const QString& marca) const;

private:
    double escala = 1;
};
