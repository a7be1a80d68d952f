// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// When the transcript's view tells assistive technology of what is added to it. Qt's plain text view is
// right for a read-only transcript but for a few defaults, each mended in a unit of its own; this one mends
// its telling of insertions. It tells assistive technology of an insertion before laying it out, with
// U+2029 where its text reads "\n".
#include "anuncio_das_insercoes.h"

#include "pintura_das_insercoes.h"
#include "soltura_das_disposicoes.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

void instalar_anuncio_das_insercoes(QPlainTextEdit& caixa)
{
    QTextDocument* documento = caixa.document();
    // acrescentar_ao_fim tells assistive technology of each insertion in the view's stead.
    for (QObject* filho : caixa.children()) {
        if (filho->inherits("QWidgetTextControl")) {
            QObject::disconnect(documento, &QTextDocument::contentsChange, filho, nullptr);
        }
    }
}

void acrescentar_ao_fim(QPlainTextEdit& caixa, const QString& texto)
{
    QTextDocument& documento = *caixa.document();
    const int inicio = documento.characterCount() - 1;
    inserir_no_fim(caixa, texto);
    soltar_disposicoes_fora_da_vista(caixa);
    // Told only now that the lines are laid out, and as the accessible text reads them back.
    QAccessibleInterface* leitura = QAccessible::queryAccessibleInterface(&caixa);
    if (leitura != nullptr && leitura->textInterface() != nullptr) {
        QAccessibleTextInsertEvent inserido(&caixa, inicio,
                                            leitura->textInterface()->text(inicio, documento.characterCount() - 1));
        QAccessible::updateAccessibility(&inserido);
    }
}
