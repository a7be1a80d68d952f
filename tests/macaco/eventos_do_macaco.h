// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The monkey's hands on the window: events of every kind drawn from the seed, handed to Qt as the
// window system hands them, each told in a line of the run's log.
#pragma once

#include "textos_aleatorios.h"

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <array>

// The speech command as the monkey leaves it for the next clicks.
enum class ModoFala { gravador, falha, sinal, ausente, sem_permissao };

class Macaco {
public:
    // Whether a kind of event is called `nome`, as OMBRELIX_MACACO_SEM names them.
    static bool ha_tipo_de_evento(const QString& nome);

    // Where the speech command is looked for: the search path with the recording stand-in first, a
    // folder without any, and one whose command may not be run.
    void usar_caminhos_de_fala(const QByteArray& com_gravador, const QString& vazia, const QString& sem_permissao);
    // The draw starts again from `semente`, leaving out the kinds named in `fora`.
    void semear(quint64 semente, const QStringList& fora);
    void por_modo_de_fala(ModoFala novo, int valor);

    // One event of the kinds not left out, drawn by weight, delivered and told.
    QString um_evento();
    // A close request, sometimes arriving while a reply is being spoken: it is handled once the click is.
    QString evento_fechar();

    // A new window has had no close request; a closed one holds no button down.
    void janela_aberta() { fim_da_janela = false; }
    void janela_fechada() { botoes = {}; }

    ModoFala modo_de_fala() const { return modo; }
    bool fechamento_pedido() const { return fim_da_janela; }
    qint64 teclas_sem_janela() const { return teclas_perdidas; }
    qint64 arrastos_de_texto() const { return arrastos_com_texto; }

private:
    // Real input, handed to Qt as the window system hands it.
    void tecla(QEvent::Type tipo, int codigo, Qt::KeyboardModifiers modificadores, const QString& texto,
               bool repeticao = false);
    void teclar(int codigo, Qt::KeyboardModifiers modificadores, const QString& texto);
    void rato(QEvent::Type tipo, QPoint ponto, Qt::MouseButton botao, Qt::KeyboardModifiers modificadores = {});
    QString soltar_botoes();
    QPoint ponto_aleatorio();

    QString evento_tecla();
    QString evento_texto();
    QString evento_colar();
    QString evento_rato();
    QString evento_duplo_clique();
    QString evento_arrastar();
    QString rodar(bool zoom);
    QString evento_roda();
    QString evento_zoom();
    QString evento_enviar();
    QString evento_redimensionar();
    QString evento_esconder();
    QString evento_fala();
    QString evento_metodo_de_entrada();
    QString evento_acessibilidade();

    // The kinds of event, each with its name, its weight in the draw and whether a hidden window takes it.
    struct TipoDeEvento {
        const char* nome;
        int peso;
        QString (Macaco::*fazer)();
        bool tambem_escondida;
    };
    static const std::array<TipoDeEvento, 15>& tipos_de_evento();

    Gerador gerador;
    QStringList sem;  // the kinds of event left out

    QByteArray caminho_com_gravador;
    QString pasta_vazia;
    QString pasta_sem_permissao;
    ModoFala modo = ModoFala::gravador;
    bool fim_da_janela = false;

    // The pointer as the monkey holds it.
    Qt::MouseButtons botoes;
    QPoint ponteiro;
    int instante = 0;  // the events' own clock, in milliseconds, so that no double click comes by chance
    QObject contexto;  // where a drag's own loop finds the call that ends it

    qint64 teclas_perdidas = 0;     // keys that found no focused window
    qint64 arrastos_com_texto = 0;  // drags that carried text, in a loop of their own
};
