// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ping_do_compositor.h"

#include <sys/wait.h>

#include <cerrno>

#ifdef OMBRELIX_WAYLAND
#include <QGuiApplication>
#include <QWidget>
#include <qpa/qplatformnativeinterface.h>

#include <dlfcn.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>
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
// Wayland plugin, so it is taken as the plugin hands it its listener, below.
wl_proxy* xdg_wm_base = nullptr;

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
// queue. False if the connection fails, leaving the process to be waited for.
bool responder_ate_o_fim(wl_display* conexao, wl_event_queue* pings, int fim)
{
    for (;;) {
        while (wl_display_prepare_read_queue(conexao, pings) != 0) {
            if (wl_display_dispatch_queue_pending(conexao, pings) < 0) {
                return false;
            }
        }
        wl_display_flush(conexao);  // the answers
        pollfd esperas[] = {{wl_display_get_fd(conexao), POLLIN, 0}, {fim, POLLIN, 0}};
        if (::poll(esperas, 2, -1) < 0) {
            wl_display_cancel_read(conexao);
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if ((esperas[0].revents & POLLIN) != 0) {
            if (wl_display_read_events(conexao) < 0) {
                return false;
            }
        } else {
            wl_display_cancel_read(conexao);
        }
        if (wl_display_dispatch_queue_pending(conexao, pings) < 0) {
            return false;
        }
        wl_display_flush(conexao);
        if (esperas[1].revents != 0) {
            return true;
        }
        if ((esperas[0].revents & (POLLERR | POLLHUP)) != 0) {
            return false;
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
    if (std::strcmp(wl_proxy_get_class(proxy), "xdg_wm_base") == 0) {
        xdg_wm_base = proxy;
    }
    return adicionar(proxy, implementation, data);
}

void esperar_respondendo_ao_ping(const QWidget* janela, pid_t comando)
{
    wl_display* const conexao = conexao_wayland(janela);
    const int fim = conexao != nullptr && xdg_wm_base != nullptr ? aviso_de_fim(comando) : -1;
    if (fim >= 0) {
        wl_event_queue* const pings = wl_display_create_queue(conexao);
        wl_proxy_set_queue(xdg_wm_base, pings);
        const bool respondeu = responder_ate_o_fim(conexao, pings, fim);
        // Back to the queue that Qt made it on, the connection's default one; a ping read meanwhile is
        // answered first.
        wl_proxy_set_queue(xdg_wm_base, nullptr);
        if (respondeu) {
            wl_display_dispatch_queue_pending(conexao, pings);
            wl_display_flush(conexao);
        }
        wl_event_queue_destroy(pings);
        ::close(fim);
    }
    esperar(comando);
}

#else

void esperar_respondendo_ao_ping(const QWidget* /*janela*/, pid_t comando)
{
    esperar(comando);
}

#endif
