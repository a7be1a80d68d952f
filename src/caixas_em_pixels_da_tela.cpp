// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "caixas_em_pixels_da_tela.h"

#include <QtGlobal>

#if !defined(Q_OS_MACOS) && !defined(Q_OS_WIN)

#include "lugar_da_ponte.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QRect>
#include <QWidget>
#include <QWindow>
#include <QtGui/private/qhighdpiscaling_p.h>

#include <optional>

namespace {

// Answers AT-SPI's Component and Text calls about places and sizes in the window system's pixels
// while Qt's high-DPI scaling is on. Boxes go out through caixa_em_pixels and points come in
// through ponto_de_qt; both take from origem the corner that the caller counts from. responder
// picks the calls and hands them to componente or texto, which reply, or return false to decline.
// GetAccessibleAtPoint alone is rewritten and passed on.
const QString interface_componente = QStringLiteral("org.a11y.atspi.Component");
const QString interface_texto = QStringLiteral("org.a11y.atspi.Text");
// AT-SPI's coordinate types: from the screen's corner, the window's, or the parent object's.
constexpr uint da_tela = 0;
constexpr uint da_janela = 1;
constexpr uint do_pai = 2;

// Where coordinates of `tipo` start for `objeto`, in Qt's own pixels on the screen, as Qt's bridge counts
// them; nothing for an unknown type.
std::optional<QPoint> origem(QAccessibleInterface& objeto, uint tipo)
{
    QAccessibleInterface* referencia = nullptr;
    if (tipo == da_janela) {
        referencia = janela_de(&objeto);
    } else if (tipo == do_pai) {
        referencia = objeto.parent();
    } else if (tipo != da_tela) {
        return std::nullopt;
    }
    // The screen's type, a window not found and an absent parent all give (0, 0); only an unknown
    // type gives nothing, which makes the callers decline.
    return referencia != nullptr ? referencia->rect().topLeft() : QPoint();
}

// A box that Qt gives on the screen, in the window system's pixels, counted as `tipo` counts.
std::optional<QRect> caixa_em_pixels(QAccessibleInterface& objeto, const QRect& caixa, uint tipo)
{
    const std::optional<QPoint> inicio = origem(objeto, tipo);
    if (!inicio) {
        return std::nullopt;
    }
    const QWindow* janela = objeto.window();
    // Box and origin are both scaled before one is taken from the other. At scale 2, on a screen
    // whose corner is (0, 0), an 80x20 box at (110, 70) in a window at (100, 50) becomes 160x40 at
    // (220, 140), less (200, 100): (20, 40).
    return QHighDpi::toNativePixels(caixa, janela).translated(-QHighDpi::toNativePixels(*inicio, janela));
}

// A point that a client gives in the window system's pixels, counted as `tipo` counts, as Qt has it on the
// screen.
std::optional<QPoint> ponto_de_qt(QAccessibleInterface& objeto, const QPoint& ponto, uint tipo)
{
    const std::optional<QPoint> inicio = origem(objeto, tipo);
    if (!inicio) {
        return std::nullopt;
    }
    const QWindow* janela = objeto.window();
    // The reverse of caixa_em_pixels: the origin is added while still in native pixels, and the
    // sum is scaled down. With the same window at scale 2, (20, 40) plus (200, 100) is (220, 140),
    // which gives Qt's (110, 70).
    return QHighDpi::fromNativePixels(ponto + QHighDpi::toNativePixels(*inicio, janela), janela);
}

// Text calls return x, y, width and height as four separate values, where GetExtents returns one
// rectangle.
QVariantList quatro(const QRect& caixa)
{
    return {caixa.x(), caixa.y(), caixa.width(), caixa.height()};
}

// The union of the boxes of the characters from `inicio` to `fim`, as Qt's bridge makes it.
QRect caixa_do_trecho(QAccessibleTextInterface& texto, int inicio, int fim)
{
    QRect caixa = texto.characterRect(inicio);
    // `fim` itself is included: from 2 to 4, the boxes of 2, 3 and 4 are joined. A range over
    // several lines gives the one rectangle that encloses them all.
    for (int posicao = inicio + 1; posicao <= fim; ++posicao) {
        caixa |= texto.characterRect(posicao);
    }
    return caixa;
}

class RespostaEmPixels final : public NoLugarDaPonte {
public:
    using NoLugarDaPonte::NoLugarDaPonte;

protected:
    bool responder(const QDBusMessage& mensagem, const QDBusConnection& conexao) override
    {
        // Checked at each call, not at installation. Without scaling, Qt's pixels and the window
        // system's are the same, and there is nothing to convert.
        if (!QHighDpiScaling::isActive() ||
            (mensagem.interface() != interface_componente && mensagem.interface() != interface_texto)) {
            return false;
        }
        QAccessibleInterface* objeto = objeto_do_caminho(mensagem.path());
        // The conversions take their scale from the object's window, so an object without one is
        // declined.
        if (objeto == nullptr || objeto->window() == nullptr) {
            return false;
        }
        return mensagem.interface() == interface_componente ? componente(*objeto, mensagem, conexao)
                                                            : texto(*objeto, mensagem, conexao);
    }

private:
    static bool responder_com(const QDBusMessage& mensagem, const QDBusConnection& conexao, const QVariantList& valores)
    {
        // Each element of the list becomes an output argument of its own, so the callers' lists
        // must match the signature of the method they answer.
        return conexao.send(mensagem.createReply(valores));
    }

    bool componente(QAccessibleInterface& objeto, const QDBusMessage& mensagem, const QDBusConnection& conexao)
    {
        const QVariantList a = mensagem.arguments();
        const QString& membro = mensagem.member();
        if (membro == QLatin1String("GetExtents") && a.size() == 1) {
            const std::optional<QRect> caixa = caixa_em_pixels(objeto, objeto.rect(), a.at(0).toUInt());
            // An empty `caixa` means an unknown coordinate type: no reply is sent and the call is
            // declined.
            return caixa && responder_com(mensagem, conexao, {QVariant::fromValue(*caixa)});
        }
        if (membro == QLatin1String("GetPosition") && a.size() == 1) {
            const std::optional<QRect> caixa = caixa_em_pixels(objeto, objeto.rect(), a.at(0).toUInt());
            return caixa && responder_com(mensagem, conexao, {caixa->x(), caixa->y()});
        }
        if (membro == QLatin1String("GetSize") && a.isEmpty()) {
            // A size has no origin, so it is only scaled and no coordinate type is needed.
            const QSize tamanho = QHighDpi::toNativePixels(objeto.rect().size(), objeto.window());
            return responder_com(mensagem, conexao, {tamanho.width(), tamanho.height()});
        }
        if ((membro == QLatin1String("Contains") || membro == QLatin1String("GetAccessibleAtPoint")) && a.size() == 3) {
            const std::optional<QPoint> ponto =
                ponto_de_qt(objeto, QPoint(a.at(0).toInt(), a.at(1).toInt()), a.at(2).toUInt());
            if (!ponto) {
                return false;
            }
            if (membro == QLatin1String("Contains")) {
                // Compared in Qt's pixels on the screen, the units that both the converted point
                // and rect() are in.
                return responder_com(mensagem, conexao, {objeto.rect().contains(*ponto)});
            }
            // Qt finds the object itself, at the point on the screen as it counts it; its answer goes back to
            // the call as it came.
            QDBusMessage em_qt = mensagem;
            // The type must change along with the point, which now counts from the screen's
            // corner; with the caller's type left in, the window's or parent's place would be
            // added a second time.
            em_qt.setArguments({ponto->x(), ponto->y(), da_tela});
            return passar(em_qt, conexao);
        }
        return false;
    }

    bool texto(QAccessibleInterface& objeto, const QDBusMessage& mensagem, const QDBusConnection& conexao)
    {
        QAccessibleTextInterface* texto = objeto.textInterface();
        // Objects that have no text are declined.
        if (texto == nullptr) {
            return false;
        }
        const QVariantList a = mensagem.arguments();
        const QString& membro = mensagem.member();
        if (membro == QLatin1String("GetCharacterExtents") && a.size() == 2) {
            const std::optional<QRect> caixa =
                caixa_em_pixels(objeto, texto->characterRect(a.at(0).toInt()), a.at(1).toUInt());
            return caixa && responder_com(mensagem, conexao, quatro(*caixa));
        }
        if (membro == QLatin1String("GetRangeExtents") && a.size() == 3) {
            const int inicio = a.at(0).toInt();
            // An end of -1 stands for the end of the text: with 11 characters, a range from 6 to
            // -1 runs from 6 to 11.
            const int fim = a.at(1).toInt() == -1 ? texto->characterCount() : a.at(1).toInt();
            // An empty or reversed range gets this fixed answer before its coordinate type is
            // looked at; nothing in it is scaled.
            if (fim <= inicio) {
                return responder_com(mensagem, conexao, {-1, -1, 0, 0});
            }
            const std::optional<QRect> caixa =
                caixa_em_pixels(objeto, caixa_do_trecho(*texto, inicio, fim), a.at(2).toUInt());
            return caixa && responder_com(mensagem, conexao, quatro(*caixa));
        }
        if (membro == QLatin1String("GetOffsetAtPoint") && a.size() == 3) {
            const std::optional<QPoint> ponto =
                ponto_de_qt(objeto, QPoint(a.at(0).toInt(), a.at(1).toInt()), a.at(2).toUInt());
            // Only the point needs converting: offsetAtPoint takes it in Qt's pixels on the
            // screen, and the offset that it returns is an index into the text.
            return ponto && responder_com(mensagem, conexao, {texto->offsetAtPoint(*ponto)});
        }
        return false;
    }
};

}  // namespace

void corrigir_caixas_em_pixels_da_tela(QWidget& janela)
{
    // Installed whether or not scaling is on, since responder decides that for each message.
    ficar_no_lugar_da_ponte(janela, QStringLiteral("caixas_em_pixels_da_tela"),
                            [](QDBusVirtualObject& anterior) { return new RespostaEmPixels(anterior); });
}

#else

// On macOS and Windows the call does nothing, so callers need no condition of their own.
void corrigir_caixas_em_pixels_da_tela(QWidget&) {}

#endif
