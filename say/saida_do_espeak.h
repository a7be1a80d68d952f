// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <pcaudiolib/audio.h>

// espeak-ng before 1.52 makes a sound device of its own as it sets up its output, even when it is to
// hand every sample over and never play one, as for say; pcaudiolib makes it by reaching the sound
// server to see that it answers, and the synthesis cannot start until that connection has been made and
// dropped: about 10 ms on PulseAudio 16, beside say's own connection. espeak-ng's call is answered in
// this program, which the dynamic linker binds it to before pcaudiolib, with no device; espeak-ng uses
// that device only when it plays, so 1.52 and later, which make it only then, never call it here.
// Where say has neither PulseAudio nor ALSA to play on (macOS), it makes its device through pcaudiolib's
// own function, given by this one.
audio_object* criar_dispositivo_pcaudiolib(const char* dispositivo, const char* aplicacao, const char* descricao);
