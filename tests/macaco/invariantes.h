// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What a person must always see of the window, checked after every event against a model of it
// written apart from the program's own code: the transcript, the speech calls and reports of each
// click, a view and an entry field that a click leaves alone, controls that keep their sizes.
#pragma once

#include "eventos_do_macaco.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <array>

// True when this process has no child at all, zombies included.
bool sem_processos_filhos();

class Invariantes {
public:
    // The recording stand-in for the speech command writes each call to `registro`.
    void usar_registro(const QString& caminho) { registro = caminho; }
    // A window just built: no speech call recorded for it yet, and its button watched.
    void vigiar_janela();
    // The window as first shown: the greeting alone, and the sizes its controls must keep.
    void janela_mostrada();
    // No click seen yet in the next event.
    void novo_evento();

    // The events' clicks, and what the speech command was left as by them, against the model; what
    // went wrong in `motivo`.
    bool verificar(const QString& erros, ModoFala modo, bool fim_da_janela, QString& motivo);

    qsizetype caracteres_esperados() const { return esperado.size(); }
    qint64 cliques_vistos() const { return cliques; }

private:
    QString registro;
    QString esperado;                  // the transcript, as toPlainText() gives it
    QStringList respostas_faladas;     // the reply of every click of this window that had a command to start
    QStringList entradas_dos_cliques;  // the entry field's text at each click of the current event
    int vista_ao_soltar = 0;
    QString entrada_ao_soltar;
    QString clique_errado;  // what a click of the current event changed that it must leave alone
    qsizetype chamadas_vistas = 0;
    qint64 tamanho_registro = 0;
    std::array<QSize, 4> tamanhos;
    qint64 cliques = 0;
};
