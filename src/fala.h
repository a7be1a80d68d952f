// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Speech output: replies spoken aloud through the system's speech command.
#pragma once

class QString;

// Runs `say -v <voz> <resposta>`, found through the search path, and returns once it has exited,
// whatever its exit status. Throws std::system_error when the command cannot be started.
void falar_resposta(const QString& resposta, const QString& voz);
