// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "janela_de_teste.h"

#include "fala_gravada.h"
#include "main.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

// Acts on the window through its global widgets as a person would, and builds that window anew for
// each test. preparar() must succeed before the first abrir(), which puts back the PATH saved
// there; fechar() deletes the window and leaves janela null, so a second call does nothing.
QString transcricao()
{
    return caixa_mensagens->toPlainText();
}

void digitar(const QString& texto)
{
    entrada->setFocus();
    QTest::keyClicks(entrada, texto);
}

void clicar_enviar()
{
    QTest::mouseClick(botao_processar, Qt::LeftButton);
}

bool JanelaDeTeste::preparar()
{
    if (!pasta_.isValid()) {
        return false;
    }
    registro_ = pasta_.filePath(QStringLiteral("fala.log"));
    instalar_gravador(pasta_.path(), registro_);
    // Read after instalar_gravador(), so the PATH that each abrir() puts back still finds the
    // recording command.
    caminho_original_ = qgetenv("PATH");
    return true;
}

bool JanelaDeTeste::abrir()
{
    QFile::remove(registro_);
    qputenv("PATH", caminho_original_);
    for (const char* variavel : {"OMBRELIX_DURACAO_FALA", "OMBRELIX_ESTADO_FALA", "OMBRELIX_SINAL_FALA"}) {
        qunsetenv(variavel);
    }
    construir_janela();
    janela->show();
    return QTest::qWaitForWindowExposed(janela);
}

void JanelaDeTeste::fechar()
{
    delete janela;
    janela = nullptr;
}
