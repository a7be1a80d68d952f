// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gnome_shell_x11.h"

#include <QTest>

#include <cmath>

// Checks that the installed GNOME Shell can run an X11 session, prepares the environment and X
// server for one, then leaves the rest of the opening to the base class. The overrides below start
// the shell and compare its scale with the requested one. A returned text is a reason, whereas a
// failure recorded with QFAIL returns an empty string.
QString ConchaGnomeX11::abrir(double escala_pedida, bool escuro, bool& nao_iniciou)
{
    if (escala_pedida != 1) {
        // QFAIL expands to a bare return, which a function returning QString cannot hold, so a
        // lambda takes it and the method returns separately.
        [] { QFAIL("GNOME Shell on X11 is opened at scale 1"); }();
        return {};
    }
    // A shell built without its X11 session, as GNOME's releases after 48 may be, offers no --x11 among
    // its options: that is asked of the shell itself, not inferred from its version.
    QString ajuda;
    if (const QString erro = sessao.executar(QStringLiteral("gnome-shell"), {QStringLiteral("--help")}, &ajuda);
        !erro.isEmpty()) {
        [&] { QFAIL(qPrintable(erro + QStringLiteral(" (scripts/install-deps desktop installs GNOME Shell)"))); }();
        return {};
    }
    if (!SessaoDeAreaDeTrabalho::oferece_opcao(ajuda, QStringLiteral("--x11"))) {
        QString versao;
        sessao.executar(QStringLiteral("gnome-shell"), {QStringLiteral("--version")}, &versao);
        return versao + QStringLiteral(" has no X11 session: its --help offers no --x11");
    }
    sessao.ambiente.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    if (sessao.iniciar_servidor_x(tela).isEmpty()) {
        return {};
    }
    return ConchaGnome::abrir(escala_pedida, escuro, nao_iniciou);
}

QString ConchaGnomeX11::iniciar_gnome_shell(bool& nao_iniciou)
{
    // Unsafe mode makes the shell accept Eval calls.
    if (!iniciar(QStringLiteral("gnome-shell"),
                 {QStringLiteral("--x11"), QStringLiteral("--replace"), QStringLiteral("--unsafe-mode")})) {
        [&] {
            QFAIL(qPrintable(QStringLiteral("gnome-shell --x11 did not start: ") + processo_concha.errorString()));
        }();
        return {};
    }
    return esperar_pronta({}, QStringLiteral("GNOME Shell did not start on Xvfb"), nao_iniciou);
}

QString ConchaGnomeX11::escolher_escala(double escala_pedida)
{
    const double escala = avaliar(QStringLiteral("global.display.get_monitor_scale(0)")).toDouble();
    // A reply that is not a number reads as 0, differs from 1 by 1, and is reported too.
    if (std::abs(escala - escala_pedida) > 0.001) {
        return QStringLiteral("mutter on X11 gave the screen scale %1").arg(escala);
    }
    return {};
}
