// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Text added at the end of the transcript's view, and told to assistive technology once it is laid out.
#pragma once

class QPlainTextEdit;
class QString;

// From now on, the view no longer tells assistive technology of changes to its document: acrescentar_ao_fim
// tells of each insertion in its stead. Called once the view has the document that it keeps.
void instalar_anuncio_das_insercoes(QPlainTextEdit& caixa);

// Inserts the text at the end, with a cursor of its own: the view, the reading caret and any selection stay
// as they are. Assistive technology is told of it once the new lines are laid out.
void acrescentar_ao_fim(QPlainTextEdit& caixa, const QString& texto);
