// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The start where the session bus, or the accessibility bus it names, accepts connections and never
// answers.
//
// Qt connects to a bus and waits for the bus's answer to its greeting, with no time limit, in the main
// thread, so the window never appears: on the session bus, Qt 6.4's and 6.11's accessibility bridge at
// the window's first accessibility event, and Qt 6.8's desktop services already in QApplication's
// constructor; on the accessibility bus, the bridge of all three, in the event loop, once the session bus
// has named it. Here the buses are asked first, by a process of their own, for a couple of seconds at
// most; whatever does not answer is kept from Qt, the program says so in one line, and what was left off
// is turned on once that bus answers.
#pragma once

#include <functional>

class QDBusConnection;
class QObject;

// Called first in main, before QApplication is made: asks the session bus, and the accessibility bus
// that it names, whether they answer, and waits at most a couple of seconds for them. Qt is pointed away
// from a bus that has not answered by then.
void sondar_os_barramentos();

// Once QApplication is made, before the window: keeps Qt's accessibility bridge and its session
// connection off a bus that did not answer, says so in one line on standard error, and turns the bridge
// on once the buses answer. Nothing changes where they answered.
void vigiar_os_barramentos();

// Calls `usar` with a connection to the session bus: at once if it answered at the start, once it answers
// if it did not, never where there is no session bus. `contexto` ends the wait when it goes.
void quando_a_sessao_responder(QObject& contexto, std::function<void(const QDBusConnection&)> usar);
