// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "saida_do_espeak.h"

#include <dlfcn.h>

// What espeak-ng calls to make its own sound device.
extern "C" audio_object* create_audio_device_object(const char* /*device*/, const char* /*application_name*/,
                                                    const char* /*description*/)
{
    return nullptr;
}

audio_object* criar_dispositivo_pcaudiolib(const char* dispositivo, const char* aplicacao, const char* descricao)
{
    using Criar = audio_object* (*)(const char*, const char*, const char*);
    // The next definition after this program's own: pcaudiolib's.
    static const auto criar = reinterpret_cast<Criar>(dlsym(RTLD_NEXT, "create_audio_device_object"));
    return criar != nullptr ? criar(dispositivo, aplicacao, descricao) : nullptr;
}
