// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Asks an X window to close the way a window manager's close button does: with a WM_DELETE_WINDOW
// message. Usage: fechar_janela WINDOW-ID
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fechar_janela WINDOW-ID\n");
        return 2;
    }
    Display* tela = XOpenDisplay(nullptr);
    if (tela == nullptr) {
        std::fprintf(stderr, "fechar_janela: cannot open the display\n");
        return 1;
    }
    const auto janela = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    XEvent pedido{};
    pedido.xclient.type = ClientMessage;
    pedido.xclient.window = janela;
    pedido.xclient.message_type = XInternAtom(tela, "WM_PROTOCOLS", False);
    pedido.xclient.format = 32;
    pedido.xclient.data.l[0] = static_cast<long>(XInternAtom(tela, "WM_DELETE_WINDOW", False));
    pedido.xclient.data.l[1] = CurrentTime;
    const Status enviado = XSendEvent(tela, janela, False, NoEventMask, &pedido);
    XSync(tela, False);
    XCloseDisplay(tela);
    return enviado != 0 ? 0 : 1;
}
