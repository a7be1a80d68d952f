// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ping_do_gerenciador_x11.h"

#ifdef OMBRELIX_X11

#include "espera_da_fala.h"

#include <QGuiApplication>
#include <QWidget>

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

// An X11 window manager sends a client message _NET_WM_PING to a window now and then, when a person
// clicks it, activates it or asks to close it, and takes a client that does not send it back to the root
// window within a few seconds for a hung one. Qt's xcb plugin reads every event of its connection on a
// thread of its own, and answers the pings from the event loop, which does not run while the window
// waits for the speech. So during the wait the reading thread answers each ping as it reads it, as Qt
// would, and hands the event on to Qt's queue unchanged: Qt answers it once more after the wait, which the
// window manager ignores, and every other event, a close request among them, waits for the event loop.
// Outside the wait nothing is answered here, so a program that hangs is still seen to. A ping read in the
// moment before the wait began, which Qt would answer only after it, is answered as the wait begins.

// What the reading thread needs, set once before the first wait, and the state of the wait, both under
// `guarda`, which the reading thread takes only for the few client messages that it reads.
struct PingX11 {
    xcb_connection_t* conexao = nullptr;
    xcb_window_t raiz = XCB_WINDOW_NONE;
    xcb_atom_t protocolos = XCB_ATOM_NONE;
    xcb_atom_t ping = XCB_ATOM_NONE;
};
std::mutex guarda;
PingX11 ping_x11;
bool respondendo = false;
// The last client messages read outside a wait, which Qt may not have handled yet, with their connections.
constexpr std::size_t guardadas = 8;
std::array<std::pair<xcb_connection_t*, xcb_client_message_event_t>, guardadas> recentes{};
std::size_t lidas = 0;

xcb_atom_t atomo(xcb_connection_t* conexao, const char* nome)
{
    xcb_intern_atom_reply_t* const resposta = xcb_intern_atom_reply(
        conexao, xcb_intern_atom(conexao, 0, static_cast<uint16_t>(std::strlen(nome)), nome), nullptr);
    const xcb_atom_t atomo = resposta != nullptr ? resposta->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(resposta);
    return atomo;
}

// Whether `janela` is shown on X11, with what the reading thread needs to answer its pings.
bool preparar_x11(const QWidget* janela)
{
    if (janela == nullptr || janela->windowHandle() == nullptr || QGuiApplication::platformName() != u"xcb") {
        return false;
    }
    const std::lock_guard trava(guarda);
    if (ping_x11.conexao == nullptr) {
        const auto* const x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* const conexao = x11 != nullptr ? x11->connection() : nullptr;
        if (conexao == nullptr) {
            return false;
        }
        // The answer goes to the root of the window's screen, as Qt's does.
        xcb_get_geometry_reply_t* const geometria = xcb_get_geometry_reply(
            conexao, xcb_get_geometry(conexao, static_cast<xcb_window_t>(janela->winId())), nullptr);
        if (geometria == nullptr) {
            return false;
        }
        ping_x11 = {conexao, geometria->root, atomo(conexao, "WM_PROTOCOLS"), atomo(conexao, "_NET_WM_PING")};
        std::free(geometria);
    }
    return ping_x11.ping != XCB_ATOM_NONE && ping_x11.protocolos != XCB_ATOM_NONE;
}

// Sends a ping of Qt's connection back to the root, as Qt does; anything else is left. Under `guarda`.
void responder_se_for_ping(xcb_connection_t* conexao, const xcb_client_message_event_t& mensagem)
{
    if (conexao != ping_x11.conexao || mensagem.type != ping_x11.protocolos ||
        mensagem.data.data32[0] != ping_x11.ping || mensagem.window == ping_x11.raiz) {
        return;
    }
    xcb_client_message_event_t resposta = mensagem;
    resposta.response_type = XCB_CLIENT_MESSAGE;
    resposta.window = ping_x11.raiz;
    xcb_send_event(conexao, 0, ping_x11.raiz, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&resposta));
    xcb_flush(conexao);
}

// Called by Qt's reading thread with each event that it reads: a ping is answered during a wait, and a
// client message kept outside it.
void ao_ler(xcb_connection_t* conexao, const xcb_generic_event_t* evento)
{
    if (evento == nullptr || (evento->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
        return;
    }
    const auto& mensagem = *reinterpret_cast<const xcb_client_message_event_t*>(evento);
    if (mensagem.format != 32) {
        return;
    }
    const std::lock_guard trava(guarda);
    if (respondendo) {
        responder_se_for_ping(conexao, mensagem);
    } else {
        recentes[lidas++ % guardadas] = {conexao, mensagem};
    }
}

template <typename Funcao>
Funcao original(const char* nome)
{
    return reinterpret_cast<Funcao>(dlsym(RTLD_NEXT, nome));
}

using LerEvento = xcb_generic_event_t* (*)(xcb_connection_t*);

}  // namespace

// The functions that Qt's reading thread reads events with, from Qt 6.4 to 6.11, bound by the dynamic
// linker to the program's definitions before libxcb's. The parameters keep libxcb's names.
extern "C" xcb_generic_event_t* xcb_wait_for_event(xcb_connection_t* c)
{
    static const auto ler = original<LerEvento>("xcb_wait_for_event");
    xcb_generic_event_t* const evento = ler(c);
    ao_ler(c, evento);
    return evento;
}

extern "C" xcb_generic_event_t* xcb_poll_for_queued_event(xcb_connection_t* c)
{
    static const auto ler = original<LerEvento>("xcb_poll_for_queued_event");
    xcb_generic_event_t* const evento = ler(c);
    ao_ler(c, evento);
    return evento;
}

extern "C" xcb_generic_event_t* xcb_poll_for_event(xcb_connection_t* c)
{
    static const auto ler = original<LerEvento>("xcb_poll_for_event");
    xcb_generic_event_t* const evento = ler(c);
    ao_ler(c, evento);
    return evento;
}

bool esperar_no_x11(const QWidget* janela, pid_t comando)
{
    if (!preparar_x11(janela)) {
        return false;
    }
    {
        // The pings read before, which Qt may still have in its queue: one answered twice is ignored.
        const std::lock_guard trava(guarda);
        respondendo = true;
        for (std::size_t i = 0; i < std::min(lidas, guardadas); ++i) {
            responder_se_for_ping(recentes[i].first, recentes[i].second);
        }
        lidas = 0;
    }
    esperar_pelo_comando(comando);
    const std::lock_guard trava(guarda);
    respondendo = false;
    return true;
}

#endif
