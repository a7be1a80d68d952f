// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ping_do_compositor.h"

#ifdef OMBRELIX_WAYLAND

#include "espera_da_fala.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <qpa/qplatformnativeinterface.h>

#include <dlfcn.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>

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

bool esperar_no_wayland(const QWidget* janela, pid_t comando)
{
    wl_display* const conexao = conexao_wayland(janela);
    const int fim = conexao != nullptr && fila_de_pings != nullptr ? aviso_de_fim(comando) : -1;
    if (fim < 0) {
        return false;
    }
    responder_ate_o_fim(conexao, fila_de_pings, fim);
    ::close(fim);
    esperar_pelo_comando(comando);
    return true;
}

#endif
