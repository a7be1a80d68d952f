// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// KWin as the X11 session's window manager and compositor, on an X server of the test's own, with its
// zoom effect following the text caret and the focus, which it learns of on the accessibility bus. Its
// zoom is worked with its own shortcuts, through the global shortcuts service, and what it shows is the
// X server's image of its output.
#pragma once

#include "kwin.h"

#include <QPoint>
#include <QProcess>
#include <QSize>

class ConchaKwinX11 : public ConchaKwin {
public:
    using ConchaKwin::ConchaKwin;
    ~ConchaKwinX11() override;
    ConchaKwinX11(const ConchaKwinX11&) = delete;
    ConchaKwinX11& operator=(const ConchaKwinX11&) = delete;

    // The screen, and where the window is placed on it: away from the top-left corner, where a point's
    // place in the window and on the screen would be the same.
    static constexpr QSize tela{1280, 800};
    static constexpr QPoint canto_da_janela{420, 180};
    // The zoom effect's one step, from none to a low-vision user's 3x.
    static constexpr int fator = 3;

    // At scale 1 only, as X11 has no scale of its own, and in Plasma's light scheme.
    QString abrir(double escala_pedida, bool escuro, bool& nao_iniciou) override;

    // Zooms in by `fator`, or back to the actual size, with the zoom effect's own shortcut; false when
    // KWin did not take it.
    bool ampliar(bool ampliada);

    // All of KWin's output, as the screen shows it.
    QImage capturar_saida() const;

private:
    // KDE's global shortcuts service, through which KWin's shortcuts are invoked.
    QProcess atalhos;
};
