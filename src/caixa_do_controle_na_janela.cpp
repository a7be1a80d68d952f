// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "caixa_do_controle_na_janela.h"

#include <QtGlobal>

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0) && !defined(Q_OS_MACOS) && !defined(Q_OS_WIN)

#include "lugar_da_ponte.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QRect>
#include <QWidget>

namespace {

// Answers the AT-SPI Component calls GetExtents and Contains itself when they ask in window
// coordinates. Each message reaches responder, which finds the object by its path and replies from
// the box that caixa_na_janela computes; returning false declines the call.
const QString interface_componente = QStringLiteral("org.a11y.atspi.Component");
constexpr uint coordenadas_da_janela = 1;  // ATSPI_COORD_TYPE_WINDOW

QRect caixa_na_janela(QAccessibleInterface& objeto)
{
    QRect caixa = objeto.rect();
    if (QAccessibleInterface* janela = janela_de(&objeto)) {
        // Moves all four edges, so the size is kept: an 80x20 box at (110, 70) in a window at
        // (100, 50) becomes (10, 20), still 80x20. With no window found, the box stays in screen
        // coordinates.
        caixa.translate(-janela->rect().topLeft());
    }
    return caixa;
}

// Answers the two calls in window coordinates itself.
class RespostaDasCaixas final : public NoLugarDaPonte {
public:
    using NoLugarDaPonte::NoLugarDaPonte;

protected:
    bool responder(const QDBusMessage& mensagem, const QDBusConnection& conexao) override
    {
        if (mensagem.interface() != interface_componente) {
            return false;
        }
        const QVariantList argumentos = mensagem.arguments();
        QAccessibleInterface* objeto = objeto_do_caminho(mensagem.path());
        if (objeto == nullptr) {
            return false;
        }
        // The count is checked before the arguments are indexed.
        if (mensagem.member() == QLatin1String("GetExtents") && argumentos.size() == 1 &&
            argumentos.at(0).toUInt() == coordenadas_da_janela) {
            return conexao.send(mensagem.createReply(QVariant::fromValue(caixa_na_janela(*objeto))));
        }
        // Here the coordinate type comes last, after x and y.
        if (mensagem.member() == QLatin1String("Contains") && argumentos.size() == 3 &&
            argumentos.at(2).toUInt() == coordenadas_da_janela) {
            const QPoint ponto(argumentos.at(0).toInt(), argumentos.at(1).toInt());
            // The edges count as inside: a box at x 10, 80 wide, holds x from 10 to 89.
            return conexao.send(mensagem.createReply(caixa_na_janela(*objeto).contains(ponto)));
        }
        return false;
    }
};

}  // namespace

void corrigir_caixa_do_controle_na_janela(QWidget& janela)
{
    ficar_no_lugar_da_ponte(janela, QStringLiteral("caixa_do_controle_na_janela"),
                            [](QDBusVirtualObject& anterior) { return new RespostaDasCaixas(anterior); });
}

#else

void corrigir_caixa_do_controle_na_janela(QWidget&) {}

#endif
