// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The entry field as assistive technology reads it: its text, caret and selection as Qt's own interface
// for a line edit gives them, and each character's box where it is painted. Qt's interface gives no box
// past the last character, where the caret is while a person types, so a magnifier does not follow the
// typing; it also places its boxes at the field's top-left corner, clear of the frame and margins that the
// text is painted within. Qt keeps that interface out of its public library, so the reading is the
// program's own, over the line edit's public calls.
#include "cursor_da_entrada.h"

#include <QAccessibleWidget>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QValidator>
#include <QtMath>

#include <algorithm>

namespace {

// QLineEdit reports its caret, to input methods, as the rectangle it repaints around a moving caret: this
// many pixels wider on the left than the caret it paints, and four on the right. The field's horizontal
// scroll is its own, so that rectangle is the one public reading of where its caret is painted.
constexpr int folga_do_cursor_a_esquerda = 5;

class CursorDaEntrada : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
public:
    explicit CursorDaEntrada(QLineEdit* campo) : QAccessibleWidget(campo, QAccessible::EditableText)
    {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    // The value is the text as shown; a field with no name or description of its own takes them from Qt's
    // widget interface, and the placeholder as its description.
    QString text(QAccessible::Text tipo) const override
    {
        QString texto = tipo == QAccessible::Value ? campo().displayText() : QString();
        if (texto.isEmpty()) {
            texto = QAccessibleWidget::text(tipo);
        }
        if (texto.isEmpty() && tipo == QAccessible::Description) {
            texto = campo().placeholderText();
        }
        return texto;
    }

    void setText(QAccessible::Text tipo, const QString& texto) override
    {
        if (tipo != QAccessible::Value) {
            QAccessibleWidget::setText(tipo, texto);
            return;
        }
        QString novo = texto;
        int posicao = 0;
        if (campo().validator() != nullptr && campo().validator()->validate(novo, posicao) != QValidator::Acceptable) {
            return;
        }
        campo().setText(novo);
    }

    QAccessible::State state() const override
    {
        QAccessible::State estado = QAccessibleWidget::state();
        estado.readOnly = campo().isReadOnly();
        estado.editable = !campo().isReadOnly();
        estado.passwordEdit = campo().echoMode() != QLineEdit::Normal;
        estado.selectableText = true;
        return estado;
    }

    void* interface_cast(QAccessible::InterfaceType tipo) override
    {
        if (tipo == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        if (tipo == QAccessible::EditableTextInterface) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(tipo);
    }

    void selection(int indice, int* inicio, int* fim) const override
    {
        const bool existe = indice == 0 && campo().hasSelectedText();
        *inicio = existe ? campo().selectionStart() : 0;
        *fim = existe ? campo().selectionEnd() : 0;
    }

    int selectionCount() const override { return campo().hasSelectedText() ? 1 : 0; }
    void addSelection(int inicio, int fim) override { setSelection(0, inicio, fim); }

    void removeSelection(int indice) override
    {
        if (indice == 0) {
            campo().deselect();
        }
    }

    void setSelection(int indice, int inicio, int fim) override
    {
        if (indice == 0) {
            campo().setSelection(inicio, fim - inicio);
        }
    }

    int cursorPosition() const override { return campo().cursorPosition(); }
    void setCursorPosition(int posicao) override { campo().setCursorPosition(posicao); }

    // A hidden text is read as nothing, as Qt's line edit reads it.
    QString text(int inicio, int fim) const override
    {
        if (inicio > fim || campo().echoMode() != QLineEdit::Normal) {
            return {};
        }
        return campo().text().mid(inicio, fim - inicio);
    }

    QString textBeforeOffset(int posicao, QAccessible::TextBoundaryType fronteira, int* inicio, int* fim) const override
    {
        if (campo().echoMode() != QLineEdit::Normal) {
            *inicio = *fim = -1;
            return {};
        }
        return QAccessibleTextInterface::textBeforeOffset(posicao, fronteira, inicio, fim);
    }

    QString textAfterOffset(int posicao, QAccessible::TextBoundaryType fronteira, int* inicio, int* fim) const override
    {
        if (campo().echoMode() != QLineEdit::Normal) {
            *inicio = *fim = -1;
            return {};
        }
        return QAccessibleTextInterface::textAfterOffset(posicao, fronteira, inicio, fim);
    }

    QString textAtOffset(int posicao, QAccessible::TextBoundaryType fronteira, int* inicio, int* fim) const override
    {
        if (campo().echoMode() != QLineEdit::Normal) {
            *inicio = *fim = -1;
            return {};
        }
        return QAccessibleTextInterface::textAtOffset(posicao, fronteira, inicio, fim);
    }

    int characterCount() const override { return int(campo().text().size()); }

    // The box of the character where its line edit paints it, from the caret's place before it to the caret's
    // place after it; past the last character, the caret as the field paints it. The field paints its one
    // line of text as laid out here: its shown text in its font and direction, scrolled so that the caret is
    // where the field says it is.
    QRect characterRect(int posicao) const override
    {
        if (posicao < 0 || posicao > characterCount()) {
            return {};
        }
        QTextLayout disposicao(campo().displayText(), campo().font());
        QTextOption opcao = disposicao.textOption();
        opcao.setTextDirection(campo().layoutDirection());
        opcao.setFlags(QTextOption::IncludeTrailingSpaces);
        disposicao.setTextOption(opcao);
        disposicao.beginLayout();
        const QTextLine linha = disposicao.createLine();
        disposicao.endLayout();

        const QRect caret = campo().inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const qreal deslocamento =
            caret.left() + folga_do_cursor_a_esquerda - linha.cursorToX(campo().cursorPosition());
        qreal esquerda = deslocamento + linha.cursorToX(posicao);
        qreal direita = esquerda + largura_do_cursor();
        if (posicao < characterCount()) {
            direita = deslocamento + linha.cursorToX(disposicao.nextCursorPosition(posicao));
        }
        if (esquerda > direita) {
            std::swap(esquerda, direita);
        }
        const QRect na_entrada(QPoint(qRound(esquerda), caret.top()),
                               QPoint(qRound(direita) - 1, caret.top() + qCeil(linha.height()) - 1));
        return {campo().mapToGlobal(na_entrada.topLeft()), na_entrada.size()};
    }

    int offsetAtPoint(const QPoint& ponto) const override
    {
        return campo().cursorPositionAt(campo().mapFromGlobal(ponto));
    }

    void scrollToSubstring(int inicio, int fim) override
    {
        campo().setCursorPosition(fim);
        campo().setCursorPosition(inicio);
    }

    // A line edit's text has no attributes.
    QString attributes(int posicao, int* inicio, int* fim) const override
    {
        *inicio = *fim = posicao;
        return {};
    }

    void deleteText(int inicio, int fim) override { campo().setText(campo().text().remove(inicio, fim - inicio)); }
    void insertText(int posicao, const QString& texto) override
    {
        campo().setText(campo().text().insert(posicao, texto));
    }

    void replaceText(int inicio, int fim, const QString& texto) override
    {
        campo().setText(campo().text().replace(inicio, fim - inicio, texto));
    }

private:
    QLineEdit& campo() const { return *static_cast<QLineEdit*>(widget()); }

    // The width the field paints its caret with.
    int largura_do_cursor() const
    {
        QStyleOptionFrame opcao;
        opcao.initFrom(&campo());
        return campo().style()->pixelMetric(QStyle::PM_TextCursorWidth, &opcao, &campo());
    }
};

}  // namespace

QAccessibleInterface* criar_cursor_da_entrada(QLineEdit* campo)
{
    // While the field is destroyed, Qt asks again for the plain widget it has become, which this reading
    // would take for a line edit still.
    if (qobject_cast<QLineEdit*>(static_cast<QObject*>(campo)) == nullptr) {
        return nullptr;
    }
    return new CursorDaEntrada(campo);
}
