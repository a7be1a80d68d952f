// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Qt's own limit keeps every way in to the entry field short, before anything is laid out or kept for
// undoing; the ways a person brings in a long text are cut here instead, and said.
#include "limite_da_entrada.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <iostream>

namespace {

// The part of `texto` that fits in the entry field, in place of its selection or beside all of its text;
// says, in one line on standard error, what was left out. A character made of two UTF-16 units is kept
// or left out whole.
QString o_que_cabe(const QLineEdit& campo, const QString& texto, bool no_lugar_da_selecao)
{
    const qsizetype ficam = campo.text().size() - (no_lugar_da_selecao ? campo.selectedText().size() : 0);
    qsizetype cabem = qMax<qsizetype>(0, limite_da_entrada - ficam);
    if (texto.size() <= cabem) {
        return texto;
    }
    if (cabem > 0 && texto.at(cabem - 1).isHighSurrogate()) {
        --cabem;
    }
    std::cerr << "ombrelix: the entry field keeps " << limite_da_entrada << " characters: " << texto.size() - cabem
              << " of the " << texto.size() << " pasted were left out\n";
    return texto.left(cabem);
}

// Qt's line edit cuts a text at its limit one character at a time, copying what fits again for each: a
// paste of two million characters into one that keeps a million took a minute. A text that does not fit
// is cut here, once, and put in as Qt would put it; every other is left to Qt. Qt offers only subclasses
// a way into a widget's events, or a filter of its own.
class VigiaDaEntrada : public QObject {
public:
    explicit VigiaDaEntrada(QLineEdit& campo) : QObject(&campo), campo(campo) {}

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        // The field is asked nothing before the event is known to be one of these: it is also told of
        // events while it is destroyed (losing the focus), when it is a QLineEdit no longer.
        const QEvent::Type tipo = evento->type();
        const bool vigiado = tipo == QEvent::KeyPress || tipo == QEvent::MouseButtonRelease || tipo == QEvent::Drop ||
                             tipo == QEvent::ContextMenu;
        if (objeto != &campo || !vigiado || campo.isReadOnly()) {
            return false;
        }
        switch (tipo) {
        case QEvent::KeyPress:
            return static_cast<QKeyEvent*>(evento)->matches(QKeySequence::Paste) && colar(QClipboard::Clipboard);
        case QEvent::MouseButtonRelease:
            // The selection's text, on X11 and Wayland, put in where the press left the cursor.
            return static_cast<QMouseEvent*>(evento)->button() == Qt::MiddleButton &&
                   QGuiApplication::clipboard()->supportsSelection() && colar(QClipboard::Selection);
        case QEvent::Drop:
            return soltar(*static_cast<QDropEvent*>(evento));
        case QEvent::ContextMenu:
            abrir_menu(*static_cast<QContextMenuEvent*>(evento));
            return true;
        default:
            return false;
        }
    }

private:
    // As the line edit pastes: in place of the selection from the clipboard, beside it from the
    // selection's own. True when the text was too long, and was put in here.
    bool colar(QClipboard::Mode modo)
    {
        const QString texto = QGuiApplication::clipboard()->text(modo);
        const bool no_lugar_da_selecao = modo == QClipboard::Clipboard;
        const QString cabe = o_que_cabe(campo, texto, no_lugar_da_selecao);
        if (cabe.size() == texto.size()) {
            return false;
        }
        if (!no_lugar_da_selecao) {
            campo.deselect();
        }
        campo.insert(cabe);
        return true;
    }

    // A text dropped from elsewhere, put in where it is dropped.
    bool soltar(QDropEvent& evento)
    {
        const QMimeData* dados = evento.mimeData();
        if (dados == nullptr || !dados->hasText() || evento.source() == &campo) {
            return false;
        }
        const QString texto = dados->text();
        const QString cabe = o_que_cabe(campo, texto, false);
        if (cabe.size() == texto.size()) {
            return false;
        }
        campo.deselect();
        campo.setCursorPosition(campo.cursorPositionAt(evento.position().toPoint()));
        campo.insert(cabe);
        evento.acceptProposedAction();
        return true;
    }

    // Qt's own menu, as the line edit opens it, with its Paste put through colar(). Its Paste is told by
    // the key it names after a tab, the same in every language.
    void abrir_menu(const QContextMenuEvent& evento)
    {
        QMenu* menu = campo.createStandardContextMenu();
        if (menu == nullptr) {
            return;
        }
        const QString tecla = u'\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        for (QAction* acao : menu->actions()) {
            if (acao->text().endsWith(tecla)) {
                disconnect(acao, &QAction::triggered, &campo, nullptr);
                connect(acao, &QAction::triggered, &campo, [this] {
                    if (!colar(QClipboard::Clipboard)) {
                        campo.paste();
                    }
                });
            }
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(evento.globalPos());
    }

    QLineEdit& campo;
};

}  // namespace

void limitar_entrada(QLineEdit& campo)
{
    campo.setMaxLength(limite_da_entrada);
    campo.installEventFilter(new VigiaDaEntrada(campo));
}
