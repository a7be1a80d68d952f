// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What input the transcript's view keeps out. Qt's plain text view is right for a read-only transcript but
// for a few defaults, each mended in a unit of its own; this one mends its read-only state. Read-only, it
// still lets input methods write into a view that can be selected, and lets Ctrl+wheel zoom the font that
// the view's size is measured in; and made editable for an insertion and read-only again, it hides the
// reading caret of a view that has the focus.
#include "guarda_da_transcricao.h"

#include <QEvent>
#include <QInputMethodQueryEvent>
#include <QPlainTextEdit>
#include <QWheelEvent>

#include <QtWidgets/private/qwidgettextcontrol_p.h>
#include <QtWidgets/private/qwidgettextcontrol_p_p.h>

#include <functional>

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

// Switches the view between read-only and editable with its caret left as it is. With the focus, Qt's view
// shows its blinking editing caret when it is made editable and hides every caret when it is made read-only
// again, the reading caret too, and repaints the caret's line each time; between the two switches of an
// insertion nothing is painted, so the reader would see only the reading caret go and the line repainted.
void trocar_sem_mexer_no_cursor(QPlainTextEdit& caixa, const std::function<void()>& trocar)
{
    QWidgetTextControlPrivate* controle = nullptr;
    for (QObject* filho : caixa.children()) {
        if (auto* texto = qobject_cast<QWidgetTextControl*>(filho)) {
            controle = static_cast<QWidgetTextControlPrivate*>(QObjectPrivate::get(texto));
        }
    }
    const bool com_foco = controle != nullptr && controle->hasFocus;
    if (com_foco) {
        // Qt's view touches its caret on a switch only when it has the focus.
        controle->hasFocus = false;
    }
    trocar();
    if (com_foco) {
        controle->hasFocus = true;
    }
}

}  // namespace

void instalar_guarda_da_transcricao(QPlainTextEdit& caixa)
{
    auto* guarda = new GuardaDaTranscricao(&caixa);
    caixa.installEventFilter(guarda);
    caixa.viewport()->installEventFilter(guarda);
}

void tornar_editavel(QPlainTextEdit& caixa)
{
    trocar_sem_mexer_no_cursor(caixa, [&caixa] { caixa.setReadOnly(false); });
}

void tornar_somente_leitura(QPlainTextEdit& caixa)
{
    trocar_sem_mexer_no_cursor(caixa, [&caixa] {
        // Qt's read-only switch leaves only selection by mouse, and input methods enabled for it.
        caixa.setReadOnly(true);
        caixa.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    });
    caixa.setAttribute(Qt::WA_InputMethodEnabled, false);
}
