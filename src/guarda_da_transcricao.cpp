// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What input the transcript's view keeps out. Qt's plain text view is right for a read-only transcript but
// for a few defaults, each mended in a unit of its own; this one mends its read-only state. Read-only, it
// still lets input methods write into a view that can be selected, and lets Ctrl+wheel zoom the font that
// the view's size is measured in.
#include "guarda_da_transcricao.h"

#include <QEvent>
#include <QInputMethodQueryEvent>
#include <QPlainTextEdit>
#include <QWheelEvent>

namespace {

// Keeps out two kinds of input that Qt lets into a read-only view. Input methods write into a view that can
// be selected with the mouse, and would even replace a selection. Ctrl+wheel zooms the font that the view's
// 50 by 20 characters are measured in, and the next line appended would then move the view.
class GuardaDaTranscricao : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override
    {
        if (evento->type() == QEvent::InputMethod) {
            return true;
        }
        // Qt 6.4's view answers that it takes input methods even when it is read-only, and a desktop's input
        // method then engages and may swallow the keys that move the caret. The view answers the rest.
        if (evento->type() == QEvent::InputMethodQuery) {
            auto& pergunta = *static_cast<QInputMethodQueryEvent*>(evento);
            const bool respondida = static_cast<QObject*>(alvo)->event(&pergunta);
            if (pergunta.queries().testFlag(Qt::ImEnabled) &&
                !static_cast<QWidget*>(alvo)->testAttribute(Qt::WA_InputMethodEnabled)) {
                pergunta.setValue(Qt::ImEnabled, false);
            }
            return respondida;
        }
        return evento->type() == QEvent::Wheel &&
               static_cast<QWheelEvent*>(evento)->modifiers().testFlag(Qt::ControlModifier);
    }
};

}  // namespace

void instalar_guarda_da_transcricao(QPlainTextEdit& caixa)
{
    auto* guarda = new GuardaDaTranscricao(&caixa);
    caixa.installEventFilter(guarda);
    caixa.viewport()->installEventFilter(guarda);
}

void tornar_somente_leitura(QPlainTextEdit& caixa)
{
    // Qt's read-only switch leaves only selection by mouse, and input methods enabled for it.
    caixa.setReadOnly(true);
    caixa.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    caixa.setAttribute(Qt::WA_InputMethodEnabled, false);
}
