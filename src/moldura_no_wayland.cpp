// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "moldura_no_wayland.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#ifdef OMBRELIX_MOLDURA_DO_WAYLAND
#include <QtGui/private/qhighdpiscaling_p.h>
#include <QtWaylandClient/private/qwaylandwindow_p.h>
#endif

namespace {

class AcessibilidadeDaJanela final : public QAccessibleWidget {
public:
    explicit AcessibilidadeDaJanela(QWidget* janela) : QAccessibleWidget(janela, QAccessible::Window) {}

    QRect rect() const override { return QAccessibleWidget::rect().marginsAdded(moldura_no_wayland(*widget())); }
};

}  // namespace

QMargins moldura_no_wayland(const QWidget& janela)
{
    const QWindow* janela_nativa = janela.windowHandle();
    if (janela_nativa == nullptr || janela_nativa->handle() == nullptr ||
        !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return {};
    }
#ifdef OMBRELIX_MOLDURA_DO_WAYLAND
    // Qt 6.8's decorations draw a shadow, which the window geometry leaves out: the client area's place in
    // the surface less the window geometry's, both as Qt's Wayland window has them.
    const auto* plataforma = dynamic_cast<const QtWaylandClient::QWaylandWindow*>(janela_nativa->handle());
    if (plataforma == nullptr) {
        return {};
    }
    const QMargins em_pixels = plataforma->clientSideMargins() - plataforma->windowContentMargins();
    return QHighDpi::fromNativePixels(em_pixels, janela_nativa);
#else
    // Before 6.8 Qt's one decoration draws no shadow: the window geometry is the whole decoration.
    return janela_nativa->frameMargins();
#endif
}

QAccessibleInterface* criar_acessibilidade_da_janela(QWidget* janela)
{
    return new AcessibilidadeDaJanela(janela);
}
