// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// GNOME Shell's magnifier, as a person with low vision turns it on (Zoom at 3x, following the text
// cursor and the focus, centred; the pointer not followed), over the program's window moved away from
// the screen's corner. At each of a person's steps through the window the zoomed view's centre, asked
// of the shell, is compared with where the window's own picture shows the caret, or the focused
// control for a step that moves the focus. The same steps over a window of Qt's stock widgets are the
// control: the check must see it missed. Each is run in GNOME Shell on Wayland and, where the installed
// shell still has one, in its X11 session, as GNOME on Xorg runs it.
#include "janela_de_controle.h"
#include "programa_na_concha.h"
#include "sessao_de_area_de_trabalho.h"

#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

constexpr int espera_ms = SessaoDeAreaDeTrabalho::espera_ms;
constexpr double ampliacao = 3;
// The window's frame is put here, far enough from each edge of the shell's 3360x2100 screen that a view
// a third of the screen wide and high, centred on any point of the window, is not held back at an edge.
constexpr QPoint canto_janela{1200, 700};
const QString digitado = QStringLiteral("Ola mundo");
// How near the view's centre must be to the caret or the control: a text line, and three characters.
constexpr int caracteres_de_folga = 3;

// A person's step: the keys, the text typed, and whether it moves the focus, so that the view should
// land on the focused control rather than on the caret.
struct Passo {
    QString nome;
    QStringList teclas;
    QString texto;
    bool foco = false;
};

const QList<Passo> passos = {
    {QStringLiteral("Shift+Tab into the transcript"), {QStringLiteral("ISO_Left_Tab")}, {}, true},
    {QStringLiteral("Ctrl+End"), {QStringLiteral("Control_L+End")}, {}, false},
    {QStringLiteral("Ctrl+Home"), {QStringLiteral("Control_L+Home")}, {}, false},
    {QStringLiteral("Down x3"), {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down")}, {}, false},
    {QStringLiteral("End"), {QStringLiteral("End")}, {}, false},
    {QStringLiteral("Tab to the entry"), {QStringLiteral("Tab")}, {}, true},
    {QStringLiteral("typing \"Ola mundo\""), {}, digitado, false},
};

// The caret is the one thing that blinks: what differs between pictures of the still window over one
// blink and a half. Qt blinks at 1 s a cycle unless the platform says otherwise.
constexpr int capturas_do_piscar = 10;
constexpr int intervalo_do_piscar_ms = 150;

// What was seen at one step, in the screen's logical pixels.
struct Visto {
    std::optional<QRect> cursor;    // the caret's bar, on the screen
    std::optional<QRect> controle;  // the field of the control that holds the caret, on the screen
    QPointF vista;                  // the zoomed view's centre
    QString imagem;                 // the window's picture, for a look
    QString porque;                 // why no caret was seen, when none was
    QImage quadro;                  // the window's picture itself, for the step after
};

// The commonest opaque colour of a picture: the fields of the window's controls.
QRgb cor_comum(const QImage& quadro)
{
    QHash<QRgb, int> contagem;
    for (int y = 0; y < quadro.height(); ++y) {
        for (int x = 0; x < quadro.width(); ++x) {
            const QRgb p = quadro.pixel(x, y);
            if (qAlpha(p) == 255) {
                ++contagem[p];
            }
        }
    }
    return contagem.isEmpty() ? 0 : std::max_element(contagem.cbegin(), contagem.cend()).key();
}

// The bounds of the field of colour `fundo` that holds `semente`, the glyphs in it included: a flood fill
// over that colour, which text rows leave connected around their glyphs.
QRect campo_em_volta(const QImage& quadro, QPoint semente, QRgb fundo)
{
    QRect campo(semente, QSize(1, 1));
    QList<bool> visto(qsizetype{quadro.width()} * quadro.height(), false);
    QList<QPoint> pilha{semente};
    while (!pilha.isEmpty()) {
        const QPoint p = pilha.takeLast();
        if (!quadro.rect().contains(p) || visto[qsizetype{p.y()} * quadro.width() + p.x()] ||
            quadro.pixel(p) != fundo) {
            continue;
        }
        visto[qsizetype{p.y()} * quadro.width() + p.x()] = true;
        campo = campo.united(QRect(p, QSize(1, 1)));
        pilha.append({p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)});
    }
    return campo;
}

// The distance of two colours, channel by channel.
int distancia(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The pixels that differ from `antes` in `depois`; with `fundo`, only those that were of that colour
// before and are now nearly as far from it as the text is: a caret, drawn in the text's colour on the
// field, and not a focus frame in the highlight's.
QList<QPoint> diferenca(const QImage& antes, const QImage& depois, std::optional<QRgb> fundo)
{
    int mais_longe = 0;
    for (int y = 0; fundo && y < depois.height(); ++y) {
        for (int x = 0; x < depois.width(); ++x) {
            mais_longe = std::max(mais_longe, distancia(depois.pixel(x, y), *fundo));
        }
    }
    QList<QPoint> mudou;
    for (int y = 0; y < depois.height(); ++y) {
        for (int x = 0; x < depois.width(); ++x) {
            const QRgb era = antes.pixel(x, y);
            const QRgb agora = depois.pixel(x, y);
            if (agora != era && (!fundo || (era == *fundo && distancia(agora, *fundo) * 4 >= mais_longe * 3))) {
                mudou.append(QPoint(x, y));
            }
        }
    }
    return mudou;
}

// The bounds of `pontos`.
QRect contorno(const QList<QPoint>& pontos)
{
    QRect tudo;
    for (const QPoint& p : pontos) {
        tudo = tudo.united(QRect(p, QSize(1, 1)));
    }
    return tudo;
}

QString em_texto(const QRect& r)
{
    return r.isEmpty() ? QStringLiteral("nothing")
                       : QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// More changed pixels than a caret's height squared is far more than a caret and what a focus change
// redraws around it.
constexpr qsizetype caret_mais_alto = 100;

// A caret is a bar taller than wide.
bool barra(const QRect& r)
{
    return !r.isEmpty() && r.width() < r.height();
}

// The one bar among the pieces of `pontos` that touch each other: a caret, when something else changed
// beside it (a frame redrawn on losing the focus, a glyph repainted). No bar, or two, is no caret.
QRect barra_em(const QList<QPoint>& pontos)
{
    const QRect tudo = contorno(pontos);
    if (barra(tudo)) {
        return tudo;
    }
    if (pontos.size() > caret_mais_alto * caret_mais_alto) {
        return {};  // much of the window changed: no caret can be told apart in it
    }
    QList<QRect> pecas;
    for (const QPoint& p : pontos) {
        const QRect vizinhos(p - QPoint(1, 1), QSize(3, 3));
        QRect peca(p, QSize(1, 1));
        for (qsizetype i = pecas.size() - 1; i >= 0; --i) {
            if (pecas[i].intersects(vizinhos)) {
                peca = peca.united(pecas.takeAt(i));
            }
        }
        pecas.append(peca);
    }
    const auto de_caret = [](const QRect& r) { return barra(r) && r.height() >= 8; };
    return std::count_if(pecas.cbegin(), pecas.cend(), de_caret) == 1
               ? *std::find_if(pecas.cbegin(), pecas.cend(), de_caret)
               : QRect();
}

}  // namespace

class TesteLupa : public QObject {
    Q_OBJECT

    ProgramaNaConcha area;

    // GNOME Shell's answer to a piece of its JavaScript, about the window titled `titulo`, which `w` names.
    QJsonValue avaliar(const QString& codigo, const QString& titulo) const
    {
        QString erro;
        const QString com_janela =
            QStringLiteral("(() => { const w = global.display.list_all_windows().find(w => w.get_title() === %1); "
                           "return (%2)(w); })()")
                .arg(em_javascript(titulo), codigo);
        const std::optional<QString> resposta = area.sessao.avaliar(com_janela, &erro);
        if (!resposta) {
            qWarning().noquote() << "GNOME Shell's Eval threw:" << erro;
            return QJsonValue::Undefined;
        }
        return json(*resposta);
    }

    // The zoomed view's centre: the middle of its region of interest, in the screen's unzoomed pixels.
    QPointF centro_da_vista(const QString& titulo) const
    {
        const QJsonArray roi =
            avaliar(QStringLiteral("() => Main.magnifier.getZoomRegions()[0].getROI()"), titulo).toArray();
        return roi.size() == 4
                   ? QPointF(roi[0].toDouble() + roi[2].toDouble() / 2, roi[1].toDouble() + roi[3].toDouble() / 2)
                   : QPointF(-1, -1);
    }

    // The view once it has stopped moving: the same centre three times over a second.
    QPointF vista_parada(const QString& titulo) const
    {
        QPointF anterior = centro_da_vista(titulo);
        int iguais = 0;
        for (int tentativa = 0; tentativa < 40 && iguais < 3; ++tentativa) {
            QTest::qWait(300);
            const QPointF agora = centro_da_vista(titulo);
            iguais = agora == anterior ? iguais + 1 : 0;
            anterior = agora;
        }
        return anterior;
    }

    // The screen under the window's frame, as the shell has it, unzoomed, and where the frame is. The
    // shell's screenshots are of what it shows, which the magnifier zooms, so the view is put away for the
    // picture and brought back; its region is where it was, as no pointer is followed. At a fractional
    // scale the picture is in the screen's pixels, and its device pixel ratio says how many to a logical one.
    QImage capturar(const QString& titulo, QPoint& canto) const
    {
        const QJsonObject w = area.concha->janela();
        canto = QPoint(w[QStringLiteral("x")].toInt(), w[QStringLiteral("y")].toInt());
        avaliar(QStringLiteral("() => Main.magnifier.setActive(false)"), titulo);
        QImage imagem = area.concha->capturar().convertToFormat(QImage::Format_ARGB32);
        avaliar(QStringLiteral("() => Main.magnifier.setActive(true)"), titulo);
        if (const int largura = w[QStringLiteral("largura")].toInt(); !imagem.isNull() && largura > 0) {
            imagem.setDevicePixelRatio(double(imagem.width()) / largura);
        }
        return imagem;
    }

    // What one step shows: the caret from pictures over a blink, the field that holds it, the view.
    // A caret that does not blink (a read-only text's) is what has newly appeared since `anterior`, the
    // picture of the step before, or where that step saw it, if it did not move. A step whose caret is
    // not told apart is looked at once more, as nothing on the screen moves between the two looks.
    Visto ver(const QString& titulo, const QString& nome, QImage& anterior,
              const std::optional<QRect>& cursor_anterior) const
    {
        Visto visto = ver_uma_vez(titulo, nome, anterior, cursor_anterior);
        if (!visto.cursor || !visto.controle) {
            QTest::qWait(1000);
            Visto outra = ver_uma_vez(titulo, nome, anterior, cursor_anterior);
            outra.porque = visto.porque + QStringLiteral("; looked at again: ") + outra.porque;
            visto = outra;
        }
        if (!visto.quadro.isNull()) {
            anterior = visto.quadro;
        }
        return visto;
    }

    Visto ver_uma_vez(const QString& titulo, const QString& nome, const QImage& anterior,
                      const std::optional<QRect>& cursor_anterior) const
    {
        Visto visto;
        visto.vista = vista_parada(titulo);
        QPoint canto;
        const QImage primeira = capturar(titulo, canto);
        if (primeira.isNull()) {
            visto.porque = QStringLiteral("the shell gave no picture");
            return visto;
        }
        QList<QPoint> piscou;
        for (int i = 1; i < capturas_do_piscar; ++i) {
            QTest::qWait(intervalo_do_piscar_ms);
            QPoint canto_agora;
            const QImage agora = capturar(titulo, canto_agora);
            if (agora.size() != primeira.size() || canto_agora != canto) {
                visto.porque = QStringLiteral("the window moved or changed size while it was pictured");
                return visto;
            }
            piscou.append(diferenca(primeira, agora, std::nullopt));
        }
        if (const QPointF vista = centro_da_vista(titulo); vista != visto.vista) {
            visto.porque = QStringLiteral("the view moved to (%1, %2) while the window was pictured")
                               .arg(vista.x())
                               .arg(vista.y());
            return visto;
        }
        visto.imagem = area.sessao.na_pasta(nome + QStringLiteral(".png"));
        primeira.save(visto.imagem);
        visto.quadro = primeira;
        const QRgb fundo = cor_comum(primeira);
        const QList<QPoint> apareceu =
            anterior.size() == primeira.size() ? diferenca(anterior, primeira, fundo) : QList<QPoint>();
        // From the picture's pixels to the screen's logical ones, and back.
        const double razao = primeira.devicePixelRatio();
        const auto na_tela = [&](const QRect& r) {
            return QRectF(r.x() / razao, r.y() / razao, r.width() / razao, r.height() / razao)
                .toAlignedRect()
                .translated(canto);
        };
        const auto na_imagem = [&](const QRect& r) {
            const QRect na_janela = r.translated(-canto);
            return QRectF(na_janela.x() * razao, na_janela.y() * razao, na_janela.width() * razao,
                          na_janela.height() * razao)
                .toAlignedRect();
        };
        const QRect piscou_barra = barra_em(piscou);
        const QRect apareceu_barra = barra_em(apareceu);
        const QRect achado = !piscou_barra.isEmpty()     ? piscou_barra
                             : !apareceu_barra.isEmpty() ? apareceu_barra
                             : cursor_anterior           ? na_imagem(*cursor_anterior)
                                                         : QRect();
        if (achado.isEmpty()) {
            // The picture before is kept beside this one, for a look at what changed.
            anterior.save(area.sessao.na_pasta(nome + QStringLiteral("-antes.png")));
            visto.porque = QStringLiteral("no caret: over a blink %1 changed, since the step before %2 appeared")
                               .arg(em_texto(contorno(piscou)), em_texto(contorno(apareceu)));
            return visto;
        }
        visto.cursor = na_tela(achado);
        for (int dx = 1; dx <= achado.height(); ++dx) {
            for (const int x : {achado.right() + dx, achado.left() - dx}) {
                const QPoint semente(x, achado.center().y());
                if (primeira.rect().contains(semente) && primeira.pixel(semente) == fundo) {
                    visto.controle = na_tela(campo_em_volta(primeira, semente, fundo));
                    return visto;
                }
            }
        }
        visto.porque = QStringLiteral("no field of colour %1 beside the caret").arg(fundo, 8, 16, QLatin1Char('0'));
        return visto;
    }

private slots:
    void initTestCase()
    {
        area.instalar(QStringLiteral(PASTA_CAPTURAS));
        // Zoom as GNOME's settings panel turns it on, and the desktop's accessibility switch, by which
        // the toolkits open their bridges at start.
        const QString lupa = QStringLiteral("org.gnome.desktop.a11y.magnifier");
        area.ajustes = {
            {QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("toolkit-accessibility"),
             QStringLiteral("true")},
            {lupa, QStringLiteral("mag-factor"), QString::number(ampliacao, 'f', 1)},
            {lupa, QStringLiteral("caret-tracking"), QStringLiteral("centered")},
            {lupa, QStringLiteral("focus-tracking"), QStringLiteral("centered")},
            {lupa, QStringLiteral("mouse-tracking"), QStringLiteral("none")},
            {QStringLiteral("org.gnome.desktop.a11y.applications"), QStringLiteral("screen-magnifier-enabled"),
             QStringLiteral("true")},
        };
    }
    void cleanup() { area.fechar(); }

    void a_lupa_segue_o_cursor_e_o_foco_data();
    void a_lupa_segue_o_cursor_e_o_foco();
};

void TesteLupa::a_lupa_segue_o_cursor_e_o_foco_data()
{
    QTest::addColumn<QString>("sessao");
    QTest::addColumn<QString>("executavel");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<bool>("controle");
    QTest::addColumn<double>("escala");
    QTest::addColumn<bool>("escuro");
    // A desktop's fractional scale, with its style set to dark (which Qt follows from 6.5), as well, on
    // Wayland: GNOME Shell's X11 session runs at whole scales only.
    const struct {
        QString sessao;
        const char* nome;
        double escala;
        bool escuro;
    } sessoes[] = {
        {ProgramaNaConcha::gnome, "GNOME Shell on Wayland", 1, false},
        {ProgramaNaConcha::gnome, "GNOME Shell on Wayland at 1.25, prefer-dark", 1.25, true},
        {ProgramaNaConcha::gnome_x11, "GNOME Shell on X11", 1, false},
    };
    for (const auto& s : sessoes) {
        QTest::addRow("Ombrelix, %s", s.nome) << s.sessao << QString() << QString() << false << s.escala << s.escuro;
        QTest::addRow("Qt's stock widgets, %s", s.nome) << s.sessao << QStringLiteral(JANELA_DE_CONTROLE)
                                                        << titulo_da_janela_de_controle << true << s.escala << s.escuro;
    }
}

void TesteLupa::a_lupa_segue_o_cursor_e_o_foco()
{
    QFETCH(QString, sessao);
    QFETCH(QString, executavel);
    QFETCH(QString, titulo);
    QFETCH(bool, controle);
    QFETCH(double, escala);
    QFETCH(bool, escuro);
    if (const QString motivo = area.abrir(sessao, escala, escuro, 0, executavel, titulo); !motivo.isEmpty()) {
        QSKIP(qPrintable(motivo));
    }
    if (QTest::currentTestFailed()) {
        return;
    }
    const QString janela = titulo.isEmpty() ? QStringLiteral("Quorvel AI - Kestrune") : titulo;
    QTRY_VERIFY2_WITH_TIMEOUT(
        avaliar(
            QStringLiteral("() => Main.magnifier.isActive() && Main.magnifier.getZoomRegions()[0].getMagFactor()[0]"),
            janela)
                .toDouble() == ampliacao,
        "before the first step: the magnifier did not come on at 3x", espera_ms);

    QVERIFY2(avaliar(QStringLiteral("(w) => { w.move_frame(true, %1, %2); return true; }")
                         .arg(canto_janela.x())
                         .arg(canto_janela.y()),
                     janela)
                 .toBool(),
             "before the first step: the window could not be moved");
    QTRY_VERIFY2_WITH_TIMEOUT(area.concha->janela()[QStringLiteral("x")].toInt() == canto_janela.x() &&
                                  area.concha->janela()[QStringLiteral("y")].toInt() == canto_janela.y(),
                              "before the first step: the window did not move away from the corner", espera_ms);
    // The window opens with the focus in its transcript: Tab to the entry first, so that the first step
    // brings the focus into the transcript.
    area.concha->teclar({QStringLiteral("Tab")});
    QVERIFY2(!QTest::currentTestFailed(), "before the first step: Tab to the entry was not sent");
    vista_parada(janela);
    QPoint canto;
    QImage anterior = capturar(janela, canto);

    QList<Visto> vistos;
    for (const Passo& passo : passos) {
        area.concha->teclar(passo.teclas, passo.texto);
        QVERIFY2(!QTest::currentTestFailed(), qPrintable(QStringLiteral("at step %1 of %2, %3: its keys were not sent")
                                                             .arg(vistos.size() + 1)
                                                             .arg(passos.size())
                                                             .arg(passo.nome)));
        vistos.append(ver(janela, QStringLiteral("passo-%1").arg(vistos.size() + 1), anterior,
                          vistos.isEmpty() || passo.foco ? std::nullopt : vistos.last().cursor));
    }

    // A text line is the caret's height; a character, the caret's way along the typed text.
    const Visto& antes = vistos[vistos.size() - 2];
    const Visto& depois = vistos.last();
    const double caractere =
        antes.cursor && depois.cursor
            ? double(depois.cursor->center().x() - antes.cursor->center().x()) / static_cast<double>(digitado.size())
            : 0;
    const int altura_texto = antes.cursor ? antes.cursor->height() : 0;

    QStringList tabela{QStringLiteral("step | expected (x, y) | view centre (x, y) | off (x, y) | verdict")};
    int erros = 0;
    for (qsizetype i = 0; i < passos.size(); ++i) {
        const Passo& passo = passos[i];
        const Visto& visto = vistos[i];
        const std::optional<QRect>& alvo = passo.foco ? visto.controle : visto.cursor;
        QString linha;
        if (!alvo) {
            ++erros;
            linha = QStringLiteral("%1 | no %2 seen | (%3, %4) | - | miss (%5); see %6")
                        .arg(passo.nome, passo.foco ? QStringLiteral("focused control") : QStringLiteral("caret"))
                        .arg(visto.vista.x())
                        .arg(visto.vista.y())
                        .arg(visto.porque, visto.imagem);
        } else {
            const QPointF esperado = QRectF(*alvo).center();
            const QPointF desvio = visto.vista - esperado;
            const int altura_linha = visto.cursor ? visto.cursor->height() : altura_texto;
            const bool acertou =
                std::abs(desvio.y()) <= altura_linha && std::abs(desvio.x()) <= caractere * caracteres_de_folga;
            erros += acertou ? 0 : 1;
            linha = QStringLiteral("%1 | (%2, %3) | (%4, %5) | (%6, %7) | %8")
                        .arg(passo.nome)
                        .arg(esperado.x())
                        .arg(esperado.y())
                        .arg(visto.vista.x())
                        .arg(visto.vista.y())
                        .arg(desvio.x())
                        .arg(desvio.y())
                        .arg(acertou ? QStringLiteral("pass") : QStringLiteral("miss; see ") + visto.imagem);
        }
        tabela.append(linha);
    }
    const QString relato = QStringLiteral("%1 of %2 steps followed, within a line of %3 px and %4 characters of "
                                          "%5 px:\n")
                               .arg(passos.size() - erros)
                               .arg(passos.size())
                               .arg(altura_texto)
                               .arg(caracteres_de_folga)
                               .arg(caractere, 0, 'f', 1) +
                           tabela.join(u'\n');
    qInfo().noquote() << relato;
    QVERIFY2(caractere > 0, qPrintable(QStringLiteral("at step %1, %2: the caret was not seen to move along the "
                                                      "typed text; see %3 and %4\n")
                                           .arg(passos.size())
                                           .arg(passos.last().nome, antes.imagem, depois.imagem) +
                                       relato));
    if (controle) {
        // Qt's stock widgets are not followed everywhere: were they, the check could not tell.
        QVERIFY2(erros > 0, qPrintable(QStringLiteral("the control was followed at every step:\n") + relato));
    } else {
        QVERIFY2(erros == 0, qPrintable(relato));
    }
}

QTEST_GUILESS_MAIN(TesteLupa)
#include "tst_lupa_do_gnome_shell.moc"
