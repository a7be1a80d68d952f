// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ping_do_compositor.h"

#include <sys/wait.h>

#include <cerrno>

#if defined(OMBRELIX_WAYLAND) || defined(OMBRELIX_X11)
#include <QGuiApplication>
#include <QWidget>

#include <dlfcn.h>

#include <cstring>
#endif

#ifdef OMBRELIX_WAYLAND
#include <QCoreApplication>
#include <QThread>
#include <qpa/qplatformnativeinterface.h>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <wayland-client.h>
#endif

#ifdef OMBRELIX_X11
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <utility>
#endif

namespace {

void esperar(pid_t comando)
{
    while (waitpid(comando, nullptr, 0) == -1 && errno == EINTR) {
    }
}

}  // namespace

#ifdef OMBRELIX_WAYLAND

namespace {

// Qt's xdg_wm_base, the object that the compositor's pings come to. Qt gives it no name outside its
// Wayland plugin, so it is taken as the plugin hands it its listener, below. From Qt's first dispatch on,
// its events go to a queue of their own, which Qt's event loop dispatches with its own queue and the
// wait dispatches alone. It is there for good, not moved there as a wait begins: Qt reads the connection
// on a thread of its own, and a ping read in the moment before the wait would already be in Qt's queue,
// which only its event loop dispatches, after the wait.
wl_proxy* xdg_wm_base = nullptr;
wl_event_queue* fila_de_pings = nullptr;

// A descriptor that becomes readable when the process ends, or -1 where the kernel has none (Linux
// before 5.3).
int aviso_de_fim(pid_t comando)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, comando, 0));
}

wl_display* conexao_wayland(const QWidget* janela)
{
    if (janela == nullptr || janela->windowHandle() == nullptr ||
        !QGuiApplication::platformName().startsWith(u"wayland")) {
        return nullptr;
    }
    // The same resource name from Qt 6.4 to 6.11.
    return static_cast<wl_display*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration(QByteArrayLiteral("wl_display")));
}

// Waits for the process on `fim`, reading the connection as it waits. The pings go to a queue of their
// own and are dispatched to Qt's own handler, which answers them; libwayland puts every other event in
// the queue it already had, where Qt's event loop dispatches it later. Qt's reading thread may read the
// connection meanwhile: libwayland lets several threads read one connection, each dispatching its own
// queue. Ends early if the connection fails, leaving the process to be waited for.
void responder_ate_o_fim(wl_display* conexao, wl_event_queue* pings, int fim)
{
    for (;;) {
        while (wl_display_prepare_read_queue(conexao, pings) != 0) {
            if (wl_display_dispatch_queue_pending(conexao, pings) < 0) {
                return;
            }
        }
        wl_display_flush(conexao);  // the answers
        pollfd esperas[] = {{wl_display_get_fd(conexao), POLLIN, 0}, {fim, POLLIN, 0}};
        if (::poll(esperas, 2, -1) < 0) {
            wl_display_cancel_read(conexao);
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if ((esperas[0].revents & POLLIN) != 0) {
            if (wl_display_read_events(conexao) < 0) {
                return;
            }
        } else {
            wl_display_cancel_read(conexao);
        }
        if (wl_display_dispatch_queue_pending(conexao, pings) < 0) {
            return;
        }
        wl_display_flush(conexao);
        if (esperas[1].revents != 0) {
            return;
        }
        if ((esperas[0].revents & (POLLERR | POLLHUP)) != 0) {
            return;
        }
    }
}

}  // namespace

// Every listener of the program's Wayland objects is set through here, by Qt's plugin, which the
// dynamic linker binds to the program's own definition before libwayland's. The parameters keep
// libwayland's names.
extern "C" int wl_proxy_add_listener(wl_proxy* proxy, void (**implementation)(), void* data)
{
    using Adicionar = int (*)(wl_proxy*, void (**)(), void*);
    static const auto adicionar = reinterpret_cast<Adicionar>(dlsym(RTLD_NEXT, "wl_proxy_add_listener"));
    const char* const classe = wl_proxy_get_class(proxy);
    if (std::strcmp(classe, "xdg_wm_base") == 0) {
        xdg_wm_base = proxy;
    } else if (std::strcmp(classe, "xdg_surface") == 0) {
        // Made by xdg_wm_base, it took its queue; its events, and those of the toplevel made by it, are
        // for Qt's event loop alone.
        wl_proxy_set_queue(proxy, nullptr);
    }
    return adicionar(proxy, implementation, data);
}

// Qt's event loop dispatches its queue through here, on the main thread, whenever its reading thread has
// read the connection; the pings' queue is dispatched first. A main thread that hangs answers nothing.
extern "C" int wl_display_dispatch_pending(wl_display* display)
{
    using Despachar = int (*)(wl_display*);
    static const auto despachar = reinterpret_cast<Despachar>(dlsym(RTLD_NEXT, "wl_display_dispatch_pending"));
    const QCoreApplication* const aplicacao = QCoreApplication::instance();
    if (xdg_wm_base != nullptr && aplicacao != nullptr && QThread::currentThread() == aplicacao->thread()) {
        if (fila_de_pings == nullptr) {
            // Whatever Qt's queue already holds for it is dispatched just below.
            fila_de_pings = wl_display_create_queue(display);
            wl_proxy_set_queue(xdg_wm_base, fila_de_pings);
        }
        if (wl_display_dispatch_queue_pending(display, fila_de_pings) < 0) {
            return -1;
        }
    }
    return despachar(display);
}

namespace {

// Waits for `comando` answering the compositor's pings, where `janela` is shown on Wayland; false,
// having waited for nothing, elsewhere.
bool esperar_no_wayland(const QWidget* janela, pid_t comando)
{
    wl_display* const conexao = conexao_wayland(janela);
    const int fim = conexao != nullptr && fila_de_pings != nullptr ? aviso_de_fim(comando) : -1;
    if (fim < 0) {
        return false;
    }
    responder_ate_o_fim(conexao, fila_de_pings, fim);
    ::close(fim);
    esperar(comando);
    return true;
}

}  // namespace

#else

namespace {

bool esperar_no_wayland(const QWidget* /*janela*/, pid_t /*comando*/)
{
    return false;
}

}  // namespace

#endif

#ifdef OMBRELIX_X11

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
    esperar(comando);
    const std::lock_guard trava(guarda);
    respondendo = false;
    return true;
}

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

#else

namespace {

bool esperar_no_x11(const QWidget* /*janela*/, pid_t /*comando*/)
{
    return false;
}

}  // namespace

#endif

void esperar_respondendo_ao_ping(const QWidget* janela, pid_t comando)
{
    if (!esperar_no_wayland(janela, comando) && !esperar_no_x11(janela, comando)) {
        esperar(comando);
    }
}
