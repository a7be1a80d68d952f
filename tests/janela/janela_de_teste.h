// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the window's suites share: a person's typing and clicking, and a window opened for each test with
// a speech command that records its calls instead of speaking.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

QString transcricao();
void digitar(const QString& texto);
void clicar_enviar();

class JanelaDeTeste {
public:
    // Once, before the first test: puts the recording speech command first on PATH.
    bool preparar();
    // Before each test: a new window, shown, with no call recorded yet and the speech command's
    // environment as it was at the start.
    bool abrir();
    void fechar();

    // Where the speech command writes its calls.
    const QString& registro() const { return registro_; }

private:
    QTemporaryDir pasta_;
    QString registro_;
    QByteArray caminho_original_;
};
