// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The transcript's view: Qt's plain text view with the defaults that do not suit a read-only transcript
// mended, each in a unit of its own (quebra_de_linhas, guarda_da_transcricao, anuncio_das_insercoes,
// pintura_das_insercoes, soltura_das_disposicoes, corte_da_linha_partida), and its height in lines.
#include "transcricao.h"

#include "altura_da_linha.h"
#include "anuncio_das_insercoes.h"
#include "corte_da_linha_partida.h"
#include "guarda_da_transcricao.h"
#include "quebra_de_linhas.h"

#include <QPlainTextEdit>
#include <QTextLayout>
#include <QtMath>

void preparar_transcricao(QPlainTextEdit& caixa)
{
    instalar_quebra_de_linhas(caixa);
    // The view connects its own telling of insertions to the document it is given: undone once it has this one.
    instalar_anuncio_das_insercoes(caixa);

    instalar_guarda_da_transcricao(caixa);
    instalar_corte_da_linha_partida(caixa);
}

int altura_das_linhas(const QPlainTextEdit& caixa, int linhas)
{
    QTextLayout amostra(QStringLiteral("x"), caixa.font(), caixa.viewport());
    amostra.beginLayout();
    QTextLine linha = amostra.createLine();
    linha.setLeadingIncluded(true);
    amostra.endLayout();
    return qCeil(linhas * altura_da_linha(linha));
}
