// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A program's window in a desktop shell, on a session of the row's own: the program installed as a
// package installs it, with its desktop entry and icons, into the test's folder that the shells are
// pointed at; each row's home, settings, buses and shell afresh; the window up and focused.
#pragma once

#include "concha.h"
#include "sessao_de_area_de_trabalho.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// Empties the folder `pasta` of `sessao`, where the logs and screenshots go, and installs the program there
// as a package does, under `prefixo`; fails the test when it cannot.
void instalar_o_programa(SessaoDeAreaDeTrabalho& sessao, const QString& pasta, QString& prefixo);

class ProgramaNaConcha {
public:
    static inline const QString gnome = QStringLiteral("GNOME Shell");
    static inline const QString gnome_x11 = QStringLiteral("GNOME Shell on X11");
    static inline const QString kwin = QStringLiteral("KWin");

    SessaoDeAreaDeTrabalho sessao;  // in its folder the installed program, and the last run's screenshots
    QString prefixo;
    std::unique_ptr<Concha> concha;  // the shell of the row under way
    QProcess programa;
    // Settings that each row's session takes, through gsettings, once its shell is up and before the
    // program starts: each the schema, the key and the value.
    QList<QStringList> ajustes;

    // Empties the folder `pasta`, where the logs and screenshots go, and installs the program there;
    // fails the test when it cannot.
    void instalar(const QString& pasta);

    // Starts the row's shell at `escala_pedida`, in the dark scheme or not, and `executavel` in it (the
    // installed program when empty), whose window is titled `titulo`, with the speech command taking
    // `duracao` seconds; the window focused. Gives the reason when the shell cannot be set up so; fails
    // the test when something that should work did not.
    QString abrir(const QString& nome_concha, double escala_pedida, bool escuro, int duracao = 0,
                  const QString& executavel = {}, const QString& titulo = {});

    // Ends the program, the shell and the row's session.
    void fechar();

private:
    QString abrir_sessao(const QString& nome_concha, double escala_pedida, bool escuro, int duracao,
                         const QString& executavel, const QString& titulo, bool& nao_iniciou);
};
