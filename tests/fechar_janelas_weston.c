// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

/* A module for weston that asks every window to close the way a close button does, with
 * xdg_toplevel.close, each time weston receives SIGUSR1: a headless weston has no input of its own.
 * Usage: weston --modules=PATH/fechar_janelas_weston.so */
#include <libweston-desktop/libweston-desktop.h>
#include <libweston/libweston.h>

#include <signal.h>
#include <stdlib.h>

struct superficie {
    struct weston_surface* superficie;
    struct wl_listener destruida;
    struct wl_list elo;
};

/* weston keeps no list of its surfaces for a module to walk, so this one keeps its own. */
static struct wl_list superficies;
static struct wl_listener criada;

static void ao_destruir(struct wl_listener* ouvinte, void* dados)
{
    (void)dados;
    struct superficie* superficie = wl_container_of(ouvinte, superficie, destruida);
    wl_list_remove(&superficie->elo);
    free(superficie);
}

static void ao_criar(struct wl_listener* ouvinte, void* dados)
{
    (void)ouvinte;
    struct superficie* superficie = calloc(1, sizeof *superficie);
    if (superficie == NULL) {
        return;
    }
    superficie->superficie = dados;
    superficie->destruida.notify = ao_destruir;
    wl_signal_add(&superficie->superficie->destroy_signal, &superficie->destruida);
    wl_list_insert(&superficies, &superficie->elo);
}

static int fechar_janelas(int sinal, void* dados)
{
    (void)sinal;
    (void)dados;
    struct superficie* superficie;
    wl_list_for_each(superficie, &superficies, elo)
    {
        if (weston_surface_is_desktop_surface(superficie->superficie)) {
            weston_desktop_surface_close(weston_surface_get_desktop_surface(superficie->superficie));
        }
    }
    return 0;
}

WL_EXPORT int wet_module_init(struct weston_compositor* compositor, int* argc, char* argv[])
{
    (void)argc;
    (void)argv;
    wl_list_init(&superficies);
    criada.notify = ao_criar;
    wl_signal_add(&compositor->create_surface_signal, &criada);
    if (wl_event_loop_add_signal(wl_display_get_event_loop(compositor->wl_display), SIGUSR1, fechar_janelas, NULL) ==
        NULL) {
        return -1;
    }
    // The socket is there before the modules are loaded: this line tells that weston is ready.
    weston_log("fechar_janelas_weston: ready\n");
    return 0;
}
