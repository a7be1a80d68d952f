// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// GNOME Shell as the X11 session's window manager and compositor, as GNOME on Xorg runs it, on an X
// server of the test's own, and worked as the headless one is: through its Eval, its virtual devices
// and its screenshots. The program runs on X11 there.
#pragma once

#include "gnome_shell.h"

class ConchaGnomeX11 : public ConchaGnome {
public:
    using ConchaGnome::ConchaGnome;

    // At scale 1 only, the one that mutter gives a screen of the X server's resolution; gives the reason
    // when the installed shell has no X11 session.
    QString abrir(double escala_pedida, bool escuro, bool& nao_iniciou) override;
    QString plataforma() const override { return QStringLiteral("xcb"); }

protected:
    QString iniciar_gnome_shell(bool& nao_iniciou) override;
    // The scale is not set: mutter on X11 takes it from the screen, and offers no fractional one.
    QString escolher_escala(double escala_pedida) override;
};
