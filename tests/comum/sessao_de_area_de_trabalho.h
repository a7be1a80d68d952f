// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A desktop session of a test's own, begun afresh for each row, for the suites that start a desktop's
// shell or window manager: its runtime folder and environment, an X server, its session bus and a
// stand-in for the system's, GNOME Shell's Eval on that bus, and the program in it, speaking through
// the recording stand-in for the speech command.
#pragma once

#include <QDBusMessage>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

// Xlib's connection, declared as Xlib declares it: its header's macros would meet Qt's names in the
// files that include this one.
struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): the name is Xlib's
using Display = _XDisplay;

class SessaoDeAreaDeTrabalho {
public:
    static constexpr int espera_ms = 60000;  // a guard against a hang, not a measure of speed

    QDir pasta;  // the logs of the last run, kept after it, and the speech command's stand-in in bin/
    QString registro_fala;
    int rodada = 0;
    std::unique_ptr<QTemporaryDir> pasta_execucao;  // XDG_RUNTIME_DIR, afresh for each row
    QProcessEnvironment ambiente;
    QString nome_conexao;

    QProcess servidor_x;
    std::unique_ptr<Display, int (*)(Display*)> conexao_x;
    QProcess barramento;
    QProcess barramento_sistema;

    SessaoDeAreaDeTrabalho();

    // Empties the folder at `caminho`, where the logs go, and puts the recording stand-in for the speech
    // command in its bin/.
    void preparar(const QString& caminho);

    // A row's session afresh: a runtime folder of its own, and the system's environment without what
    // points at the desktop that the test runs in or chooses its look or its language.
    void comecar();

    // Xvfb with a screen of `tela`, and the test's connection to it, which DISPLAY in the environment
    // names; gives the display's name, or nothing once the test has failed.
    QString iniciar_servidor_x(const QSize& tela);

    // The session bus, and one that stands in for the system's, which GNOME Shell and Cinnamon's window
    // manager ask for at start, in the environment; and the test's connection to the first. False once
    // the test has failed.
    bool iniciar_barramentos();

    // Starts `executavel` as the row's program on the platform `plataforma`, with the recording stand-in
    // first on its path and each line's speech taking `duracao` seconds; false if it did not start.
    bool iniciar_programa(QProcess& programa, const QString& executavel, const QString& plataforma, int duracao) const;

    // Ends what is left of the session once the program and the shell in it have ended.
    void terminar();

    QString na_pasta(const QString& nome) const;

    static void encerrar(QProcess& processo);

    // Whether a program's --help lists `opcao` as an option of its own, and not only inside another
    // (--x11 in --no-x11).
    static bool oferece_opcao(const QString& ajuda, const QString& opcao);

    // Runs a command to its end, with the row's environment; empty unless it failed.
    QString executar(const QString& comando, const QStringList& argumentos, QString* saida = nullptr) const;

    QString xdotool(const QStringList& argumentos) const;

    QDBusMessage chamar(const QString& servico, const QString& caminho, const QString& interface, const QString& metodo,
                        const QVariantList& argumentos) const;

    // GNOME Shell's answer to a piece of its own JavaScript, as text; none when it threw or gave no
    // answer, and then `erro` is set.
    std::optional<QString> avaliar(const QString& codigo, QString* erro = nullptr) const;

    // GNOME Shell's "not responding" dialog, which the shell draws itself, if it is shown now: a text that
    // says so, or empty; `erro` is set when the shell gave no answer.
    QString dialogo_sem_resposta(QString* erro = nullptr) const;

    // The speech command's calls so far, or those of them that have ended.
    int chamadas(bool so_terminadas) const;
};

// A shell or a window manager can hang at its start on a busy machine, now and then: GNOME Shell 43 on
// two cores stops, at times, once it has looked for PolKit. One that has not started within the wait
// (`abrir` sets its argument) is ended with all of the row's session (`encerrar`), and the session
// begun again, up to three times in all. Gives the reason `abrir` gave last.
QString abrir_ate_tres_vezes(const std::function<QString(bool& nao_iniciou)>& abrir,
                             const std::function<void()>& encerrar);
