// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the suites of a hostile machine share: the environment a row starts a program in, its start, and
// the X client calls that find, and close, its window.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

constexpr int espera_ms = 20000;  // a guard against a hang, not a measure of speed

// The environment of this process, with each "NAME=value" of `mudancas` set and each bare "NAME" unset.
QProcessEnvironment ambiente_com(const QStringList& mudancas);

// Starts `programa` with no core dump of its own: a control aborts on purpose.
void iniciar(QProcess& processo, const QString& programa, const QStringList& argumentos = {});

// An xdotool command, run to its end; gives what it printed.
QString xdotool(const QStringList& argumentos);

// Closes the window as a window manager does, and gives how the program ended.
bool fechou_com_estado_zero(QProcess& programa, const QString& janela);
