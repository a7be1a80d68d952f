// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Orca and the real program on an X server, session bus, accessibility bus, window manager and speech
// server of the test's own; the window worked with keys alone, and what Orca speaks read from its debug
// log.
#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

inline const QString titulo = QStringLiteral("Quorvel AI - Kestrune");

// What Orca says as each part of the window takes the focus: its name and its role. The role's word comes
// from the accessibility libraries that Orca runs on, which call a push button otherwise from one release
// to the next, and Orca 51 ends these without a full stop. Only the releases whose words are known here are
// read: another one needs its words checked first, and has none here.
struct Nomes {
    QString conversa;
    QString entrada;
    QString botao;
};

enum class Ecos { com, sem };

class SessaoDoOrca {
public:
    SessaoDoOrca();
    ~SessaoDoOrca();

    // Brings up every server but Orca, and learns what this Orca says.
    void iniciar();
    // Ends every server; gives the ids of what they started and left running, which are then ended.
    QStringList encerrar();

    // Starts Orca and then opens the window afresh; with `barramento_atrasado`, on a session bus where
    // the accessibility bus launcher takes its name only once the window is active.
    void abrir(bool barramento_atrasado);
    void fechar();

    const Nomes& nomes() const { return nomes_orca; }
    qint64 posicao_registro() const;
    qint64 inicio() const { return inicio_programa; }  // where the log stood as the window was opened

    QStringList falas_desde(qint64 posicao, Ecos ecos = Ecos::com) const;
    QString leitura_continua_desde(qint64 posicao) const;
    QStringList teclar(const QStringList& teclas) const;
    void enviar(const QString& texto, bool com_ponteiro) const;
    void voltar_a_conversa() const;

private:
    // The connection to the X server, kept apart so that Xlib's macros stay out of the checks.
    struct ConexaoX;

    QDir pasta;                   // the home, settings and logs of every server, kept after the run
    QTemporaryDir pasta_sockets;  // XDG_RUNTIME_DIR, short enough for the servers' socket paths
    QString registro_orca;        // the debug log of the Orca of the row under way
    QString registro_fala;
    Nomes nomes_orca;  // as this Orca says them
    int rodadas = 0;   // how many times Orca has been started
    QProcessEnvironment ambiente;

    QProcess servidor_x;
    std::unique_ptr<ConexaoX> conexao_x;
    QProcess barramento;
    QProcess barramento_acessibilidade;
    QProcess gerenciador_janelas;
    QProcess servidor_fala;
    QProcess orca;
    QProcess programa;
    QProcess sessao_tardia;       // a session bus for the window alone
    QProcess lancador_tardio;     // the accessibility bus launcher on it, which comes up late
    QByteArray endereco_na_raiz;  // the bus's address, while it is off the root window
    QString janela;
    qint64 inicio_programa = 0;

    bool iniciar(QProcess& servidor, const QString& comando, const QStringList& argumentos) const;
    static void encerrar(QProcess& processo);
    QString x(const QString& programa_x, const QStringList& argumentos) const;
    QString xdotool(const QStringList& argumentos) const;
    void esperar_calma() const;
    QString tecla_numero(const QString& nome) const;
    void pressionar(const QString& tecla) const;
    bool iniciar_barramento_tardio(QProcessEnvironment& ambiente_programa);
    QByteArray tirar_endereco_da_raiz() const;
    void repor_endereco_na_raiz();
    void encerrar_barramento_tardio();
    QString registro_desde(qint64 posicao) const;
    int chamadas_terminadas() const;
};
