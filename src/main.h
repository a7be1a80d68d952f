// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The conversation window: its one set of window objects and the way text reaches the transcript.
#pragma once

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QString;
class QWidget;

// Made once by construir_janela(); each child is owned by janela and lives as long as it does.
extern QWidget* janela;
extern QPlainTextEdit* caixa_mensagens;
extern QWidget* frame_entrada;
extern QLineEdit* entrada;
extern QPushButton* botao_processar;

// Builds the window with its message area and input row, and shows the greeting. The caller shows
// the window and runs the event loop.
void construir_janela();

// Appends the message and one line break to the end of the transcript, leaving the view where it is.
void exibir_mensagem(const QString& mensagem);
