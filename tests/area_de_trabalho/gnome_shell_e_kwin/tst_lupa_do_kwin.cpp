// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// KWin's zoom, as a low-vision user has it under Plasma on X11: at 3x, following the text caret and the
// focus, with the window away from the screen's top-left corner. A person moves through the transcript
// and the entry with the keys; after each step the zoomed screen is set against the same screen unzoomed.
// KWin aims its view so that the point it follows keeps its place on the screen, so the zoomed screen,
// shrunk back, is the unzoomed one moved by a part of that point: which gives the point KWin aimed at.
// The caret is where the unzoomed screen blinks, or, in a read-only text, what goes when the focus leaves.
// The program is checked, and Qt's stock widgets beside it, which the check must tell apart from a window
// that is followed.
#include "janela_de_controle.h"
#include "kwin_x11.h"
#include "programa_na_concha.h"
#include "sessao_de_area_de_trabalho.h"

#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr int espera_ms = SessaoDeAreaDeTrabalho::espera_ms;
constexpr int fator = ConchaKwinX11::fator;
// Qt's caret blinks once a second: two seconds of screenshots see it both shown and hidden.
constexpr int espera_piscar_ms = 2000;
// The mean grey difference below which the zoomed screen, shrunk back, is a part of the unzoomed one.
constexpr double diferenca_maxima = 8;

const QString programa_ombrelix = QStringLiteral("Ombrelix");
const QString titulo_ombrelix = QStringLiteral("Quorvel AI - Kestrune");
const QString texto_digitado = QStringLiteral("Ola mundo");

// A person's step: the keys, or the text typed, and whether it moves the focus to another control.
struct Passo {
    QString nome;
    QStringList teclas;
    QString texto;
    bool foco = false;
};

const QList<Passo> passos{
    {QStringLiteral("Shift+Tab into the transcript"), {QStringLiteral("shift+Tab")}, {}, true},
    {QStringLiteral("Ctrl+End"), {QStringLiteral("ctrl+End")}, {}},
    {QStringLiteral("Ctrl+Home"), {QStringLiteral("ctrl+Home")}, {}},
    {QStringLiteral("Down x3"), {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down")}, {}},
    {QStringLiteral("End"), {QStringLiteral("End")}, {}},
    {QStringLiteral("Tab to the entry"), {QStringLiteral("Tab")}, {}, true},
    {QStringLiteral("typing \"Ola mundo\""), {}, texto_digitado},
};

// An image in grey levels, shrunk by `passo` (each pixel the mean of a square of `passo` pixels), to be
// set against another.
struct Cinza {
    int largura = 0;
    int altura = 0;
    std::vector<int> nivel;
    int em(int x, int y) const { return nivel[static_cast<size_t>(y) * largura + x]; }
};

Cinza cinza(const QImage& imagem, int passo, int inicio = 0, int salto = 1)
{
    // `salto` pixels of the image make one of the grey one, read from `inicio` in each.
    Cinza c;
    c.largura = imagem.width() / salto / passo;
    c.altura = imagem.height() / salto / passo;
    c.nivel.assign(static_cast<size_t>(c.largura) * c.altura, 0);
    for (int y = 0; y < c.altura * passo; ++y) {
        const auto* linha = reinterpret_cast<const QRgb*>(imagem.constScanLine(y * salto + inicio));
        for (int x = 0; x < c.largura * passo; ++x) {
            c.nivel[static_cast<size_t>(y / passo) * c.largura + x / passo] += qGray(linha[x * salto + inicio]);
        }
    }
    return c;
}

// Where `parte` sits in `todo` best, among the places of `cantos`, and how far from alike it is there.
std::pair<QPoint, double> encaixar(const Cinza& parte, const Cinza& todo, const QRect& cantos, int salto_amostra)
{
    std::pair<QPoint, double> melhor{{}, std::numeric_limits<double>::max()};
    for (int dy = cantos.top(); dy <= cantos.bottom(); ++dy) {
        for (int dx = cantos.left(); dx <= cantos.right(); ++dx) {
            if (dx < 0 || dy < 0 || dx + parte.largura > todo.largura || dy + parte.altura > todo.altura) {
                continue;
            }
            long long soma = 0;
            long long n = 0;
            for (int y = 0; y < parte.altura; y += salto_amostra) {
                for (int x = 0; x < parte.largura; x += salto_amostra) {
                    soma += std::abs(parte.em(x, y) - todo.em(x + dx, y + dy));
                    ++n;
                }
            }
            const double media = static_cast<double>(soma) / static_cast<double>(n);
            if (media < melhor.second) {
                melhor = {{dx, dy}, media};
            }
        }
    }
    return melhor;
}

// The point that KWin's zoom aimed at: the one that a zoomed screen `ampliada` and the unzoomed one
// `normal` show in the same place. Each pixel of the zoomed screen's every `fator`th row and column
// (from the middle of the magnified pixels) shows the unzoomed screen at its own place, moved by
// d = (f * (fator - 1) + meio) / fator for the aimed point f: d is found coarsely, in squares of four
// pixels, then to the pixel. Gives the mean grey difference left, which tells a match from none.
std::pair<QPointF, double> ponto_mirado(const QImage& ampliada, const QImage& normal)
{
    constexpr int meio = fator / 2;
    constexpr int grosso = 4;
    const Cinza parte = cinza(ampliada, grosso, meio, fator);
    const Cinza todo = cinza(normal, grosso);
    const auto [aproximado, _] =
        encaixar(parte, todo, QRect(0, 0, todo.largura - parte.largura + 1, todo.altura - parte.altura + 1), 1);
    const Cinza parte_fina = cinza(ampliada, 1, meio, fator);
    const Cinza todo_fino = cinza(normal, 1);
    const auto [d, diferenca] =
        encaixar(parte_fina, todo_fino, QRect(aproximado * grosso - QPoint(grosso, grosso), QSize(3, 3) * grosso), 1);
    const QPointF f = (QPointF(d) * fator - QPointF(meio, meio)) / (fator - 1);
    return {f, diferenca};
}

// The caret among what differs between two screenshots `com` and `sem`, which show it and do not: a
// part of the pixels that differ, each beside another, no wider than a caret and as tall as a line of
// text, that is darker (ink on the light field) in `com`. The tallest such, or an empty box.
QRect cursor_na_diferenca(const QImage& com, const QImage& sem)
{
    constexpr int largura_maxima = 3;
    constexpr int altura_minima = 6;
    constexpr int altura_maxima = 60;  // taller than a line of text, and than a control's side
    if (com.size() != sem.size()) {
        return {};
    }
    std::vector<bool> visto(static_cast<size_t>(com.width()) * com.height(), false);
    const auto difere = [&](const QPoint& p) {
        return com.rect().contains(p) && !visto[static_cast<size_t>(p.y()) * com.width() + p.x()] &&
               qGray(com.pixel(p)) < qGray(sem.pixel(p));
    };
    QRect melhor;
    for (int y = 0; y < com.height(); ++y) {
        for (int x = 0; x < com.width(); ++x) {
            QList<QPoint> pendentes{QPoint(x, y)};
            QRect parte;
            while (!pendentes.isEmpty()) {
                const QPoint p = pendentes.takeLast();
                if (difere(p)) {
                    visto[static_cast<size_t>(p.y()) * com.width() + p.x()] = true;
                    parte |= QRect(p, QSize(1, 1));
                    pendentes << p + QPoint(1, 0) << p - QPoint(1, 0) << p + QPoint(0, 1) << p - QPoint(0, 1);
                }
            }
            if (!parte.isEmpty() && parte.width() <= largura_maxima && parte.height() >= altura_minima &&
                parte.height() <= altura_maxima && parte.height() > melhor.height()) {
                melhor = parte;
            }
        }
    }
    return melhor;
}

// The caret of an editable control, as it blinks: what goes from the screen `tela`, or comes to it, in
// the screenshots that follow it, on a screen that nothing else changes on. Empty when nothing blinked.
QRect cursor_piscando(const QImage& tela, const std::function<QImage()>& capturar)
{
    for (int vez = 0; vez < espera_piscar_ms / 100; ++vez) {
        QTest::qWait(100);
        const QImage outra = capturar();
        QRect cursor = cursor_na_diferenca(tela, outra);
        if (cursor.isEmpty()) {
            cursor = cursor_na_diferenca(outra, tela);  // shown in the later one
        }
        if (!cursor.isEmpty()) {
            return cursor;
        }
    }
    return {};
}

// The control that holds the caret: the largest field of one colour (the colour commonest beside the
// caret) that reaches the caret's row beside it, as far as it reaches; the insides of the letters there
// are fields of that colour too, but small ones.
QRect campo_em_volta(const QImage& tela, const QRect& cursor)
{
    constexpr int ao_lado = 24;
    QHash<QRgb, int> contagem;
    for (int y = cursor.top(); y <= cursor.bottom(); ++y) {
        for (int x = std::max(0, cursor.left() - ao_lado); x <= std::min(tela.width() - 1, cursor.right() + ao_lado);
             ++x) {
            ++contagem[tela.pixel(x, y)];
        }
    }
    const QRgb fundo = std::max_element(contagem.cbegin(), contagem.cend()).key();
    std::vector<bool> visto(static_cast<size_t>(tela.width()) * tela.height(), false);
    const auto marcar = [&](const QPoint& p) {
        if (!tela.rect().contains(p) || visto[static_cast<size_t>(p.y()) * tela.width() + p.x()] ||
            tela.pixel(p) != fundo) {
            return false;
        }
        visto[static_cast<size_t>(p.y()) * tela.width() + p.x()] = true;
        return true;
    };
    QRect maior;
    qint64 maior_area = 0;
    for (int x = cursor.left() - ao_lado; x <= cursor.right() + ao_lado; ++x) {
        QList<QPoint> pendentes{QPoint(x, cursor.center().y())};
        QRect campo;
        qint64 area = 0;
        while (!pendentes.isEmpty()) {
            const QPoint p = pendentes.takeLast();
            if (marcar(p)) {
                campo |= QRect(p, QSize(1, 1));
                ++area;
                pendentes << p + QPoint(1, 0) << p - QPoint(1, 0) << p + QPoint(0, 1) << p - QPoint(0, 1);
            }
        }
        if (area > maior_area) {
            maior = campo;
            maior_area = area;
        }
    }
    return maior;
}

// What was seen at a step: the point KWin aimed at, the caret, and the control that holds it.
struct Visto {
    QPointF mirado;
    double diferenca = 0;
    QRect cursor;
    QRect campo;
    QString arquivo;  // the unzoomed screenshot
};

QString ponto(const QPointF& p)
{
    return QStringLiteral("(%1, %2)").arg(qRound(p.x())).arg(qRound(p.y()));
}

}  // namespace

class TesteLupaDoKwin : public QObject {
    Q_OBJECT

    SessaoDeAreaDeTrabalho sessao;  // in its folder the installed program, and the last run's screenshots
    QString prefixo;
    std::unique_ptr<ConchaKwinX11> concha;
    QProcess programa;

    QString guardar(const QImage& imagem, const QString& nome) const
    {
        QString arquivo = sessao.na_pasta(nome + QStringLiteral(".png"));
        imagem.save(arquivo);
        return arquivo;
    }

    // KWin's output once it has drawn what it was given: two screenshots in a row alike, or, with a caret
    // blinking, the last of them.
    QImage capturar_parada() const
    {
        QImage anterior = concha->capturar_saida();
        for (int tentativa = 0; tentativa < 10; ++tentativa) {
            QTest::qWait(150);
            QImage agora = concha->capturar_saida();
            if (agora == anterior) {
                break;
            }
            anterior = agora;
        }
        return anterior;
    }

    // Zooms in, or back to the actual size, and waits until KWin has begun to and then ended.
    bool ampliar(bool ampliada) const
    {
        const QImage antes = concha->capturar_saida();
        if (!concha->ampliar(ampliada)) {
            return false;
        }
        const bool mudou = QTest::qWaitFor([&] { return concha->capturar_saida() != antes; }, espera_ms / 10);
        capturar_parada();
        return mudou;
    }

    void abrir(const QString& nome, const QString& titulo);

private slots:
    void initTestCase();
    void cleanup();

    void a_lupa_segue_o_cursor_e_o_foco_data();
    void a_lupa_segue_o_cursor_e_o_foco();
};

void TesteLupaDoKwin::initTestCase()
{
    instalar_o_programa(sessao, QStringLiteral(PASTA_CAPTURAS), prefixo);
}

// KWin on a session of the row's own, with the accessibility that a screen reader or a magnifier turns
// on, and the window in it, active.
void TesteLupaDoKwin::abrir(const QString& nome, const QString& titulo)
{
    const QString motivo = abrir_ate_tres_vezes(
        [&](bool& nao_iniciou) {
            sessao.comecar();
            for (const QString& sub : {QStringLiteral("home"), QStringLiteral("config")}) {
                sessao.pasta.mkpath(QStringLiteral("%1-%2").arg(sessao.rodada).arg(sub));
            }
            sessao.ambiente.insert(QStringLiteral("HOME"), sessao.na_pasta(QStringLiteral("home")));
            sessao.ambiente.insert(QStringLiteral("XDG_CONFIG_HOME"), sessao.na_pasta(QStringLiteral("config")));
            if (!sessao.iniciar_barramentos()) {
                return QString();
            }
            concha = std::make_unique<ConchaKwinX11>(sessao, titulo);
            return concha->abrir(1, false, nao_iniciou);
        },
        [this] { cleanup(); });
    QVERIFY2(motivo.isEmpty() && !QTest::currentTestFailed(), qPrintable(motivo));

    const QDBusMessage ligada = sessao.chamar(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
        {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(true))});
    QVERIFY2(ligada.type() == QDBusMessage::ReplyMessage,
             qPrintable(QStringLiteral("the accessibility bus: ") + ligada.errorMessage()));

    const QString executavel =
        nome == programa_ombrelix ? prefixo + QStringLiteral("/bin/ombrelix") : QStringLiteral(JANELA_DE_CONTROLE);
    QVERIFY2(sessao.iniciar_programa(programa, executavel, QStringLiteral("xcb"), 0), qPrintable(executavel));
    QTRY_VERIFY_WITH_TIMEOUT(concha->janela()[QStringLiteral("ativa")].toBool(), espera_ms);
    QTRY_COMPARE_WITH_TIMEOUT(concha->janela()[QStringLiteral("x")].toInt(), ConchaKwinX11::canto_da_janela.x(),
                              espera_ms);
    concha->apontar(ConchaKwinX11::tela.width() - 1, ConchaKwinX11::tela.height() - 1);  // out of the way
}

void TesteLupaDoKwin::cleanup()
{
    SessaoDeAreaDeTrabalho::encerrar(programa);
    concha.reset();  // which ends KWin
    sessao.terminar();
}

void TesteLupaDoKwin::a_lupa_segue_o_cursor_e_o_foco_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("titulo");
    QTest::newRow("Ombrelix") << programa_ombrelix << titulo_ombrelix;
    QTest::newRow("Qt's stock widgets") << QStringLiteral("Qt") << titulo_da_janela_de_controle;
}

// At each step KWin aims within one text line and three characters of the caret, or, where the focus
// moved, of the caret or of the focused control's centre. The program is followed at every step; Qt's
// stock widgets are not, and show that a miss is seen as one.
void TesteLupaDoKwin::a_lupa_segue_o_cursor_e_o_foco()
{
    QFETCH(QString, nome);
    QFETCH(QString, titulo);
    abrir(nome, titulo);
    if (QTest::currentTestFailed()) {
        return;
    }
    if (nome == programa_ombrelix) {
        // Two exchanges, for lines to move through, which leave the focus on the button.
        for (int troca = 0; troca < 2; ++troca) {
            concha->teclar(troca == 0 ? QStringList{QStringLiteral("Tab")}
                                      : QStringList{QStringLiteral("Tab"), QStringLiteral("Tab")},
                           QStringLiteral("How are you?"));
            concha->teclar({QStringLiteral("Tab"), QStringLiteral("space")}, {});
            QTRY_COMPARE_WITH_TIMEOUT(sessao.chamadas(true), troca + 1, espera_ms);
        }
        // Back to the entry, which keeps the line sent, and emptied: the typing starts from its left edge.
        concha->teclar({QStringLiteral("shift+Tab"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}, {});
    } else {
        // The control opens with the focus in its transcript, as the program does: Tab to the entry, so
        // that both rows start their steps from there.
        concha->teclar({QStringLiteral("Tab")}, {});
        capturar_parada();
    }
    // KWin's zoom takes no account of the focus until it has begun to zoom in.
    QVERIFY2(ampliar(true), "KWin's zoom did not zoom in");

    QList<Visto> vistos;
    for (const Passo& passo : passos) {
        concha->teclar(passo.teclas, passo.texto);
        QTest::qWait(500);  // for the accessibility events to reach KWin
        const QImage ampliada = capturar_parada();
        QVERIFY2(ampliar(false), "KWin's zoom did not go back to the actual size");
        const QImage normal = capturar_parada();
        Visto visto;
        visto.cursor = cursor_piscando(normal, [this] { return concha->capturar_saida(); });
        if (visto.cursor.isEmpty()) {
            // A read-only text's caret does not blink: it is what goes from it when the focus leaves it.
            // KWin's zoom takes no account of the focus while it is at the actual size.
            concha->teclar({QStringLiteral("Tab")}, {});
            const QImage sem_foco = capturar_parada();
            concha->teclar({QStringLiteral("shift+Tab")}, {});
            visto.cursor = cursor_na_diferenca(normal, sem_foco);
            capturar_parada();
        }
        std::tie(visto.mirado, visto.diferenca) = ponto_mirado(ampliada, normal);
        const QString nome_passo = QStringLiteral("%1-%2").arg(vistos.size() + 1).arg(nome);
        guardar(ampliada, nome_passo + QStringLiteral("-ampliada"));
        const QString arquivo_normal = guardar(normal, nome_passo);
        visto.arquivo = arquivo_normal;
        if (!visto.cursor.isEmpty()) {
            visto.campo = campo_em_volta(normal, visto.cursor);
        }
        vistos.append(visto);
        QVERIFY2(ampliar(true), "KWin's zoom did not zoom in");
    }

    // One text line is the caret's height; a character is the mean width of those typed into the entry.
    const double linha = vistos.last().cursor.height();
    const double caractere = (vistos.last().cursor.center().x() - vistos[vistos.size() - 2].cursor.center().x()) /
                             static_cast<double>(texto_digitado.size());
    const auto perto = [&](const QPointF& mirado, const QPointF& alvo) {
        return std::abs(mirado.y() - alvo.y()) <= linha && std::abs(mirado.x() - alvo.x()) <= 3 * caractere;
    };
    QStringList tabela;
    QStringList errados;
    for (qsizetype i = 0; i < passos.size(); ++i) {
        const Visto& visto = vistos[i];
        const QPointF cursor = QRectF(visto.cursor).center();
        const QPointF centro = QRectF(visto.campo).center();
        // The shown and the hidden caret alike are the screen that the zoomed one is set against.
        const bool encaixou = visto.diferenca < diferenca_maxima;
        const bool acertou = !visto.cursor.isEmpty() && encaixou &&
                             (perto(visto.mirado, cursor) || (passos[i].foco && perto(visto.mirado, centro)));
        QString esperado = QStringLiteral("caret ") + ponto(cursor);
        if (visto.cursor.isEmpty()) {
            esperado = QStringLiteral("a caret, but none blinks");
        } else if (passos[i].foco) {
            esperado += QStringLiteral(" or control's centre ") + ponto(centro);
        }
        const QString encaixe = encaixou ? QString()
                                         : QStringLiteral(" (no part of the unzoomed screen: a mean difference of %1)")
                                               .arg(visto.diferenca, 0, 'f', 1);
        tabela.append(QStringLiteral("%1: expected %2, aimed %3%4: %5; see %6")
                          .arg(passos[i].nome, esperado, ponto(visto.mirado), encaixe,
                               acertou ? QStringLiteral("pass") : QStringLiteral("miss"), visto.arquivo));
        if (!acertou) {
            errados.append(passos[i].nome);
        }
    }
    const QString relatorio = QStringLiteral("%1 under kwin_x11, a line of %2 px, a character of %3 px:\n  ")
                                  .arg(nome)
                                  .arg(linha)
                                  .arg(caractere, 0, 'f', 1) +
                              tabela.join(QStringLiteral("\n  "));
    qInfo().noquote() << relatorio;
    QVERIFY2(linha > 0 && caractere > 0, qPrintable(relatorio));
    if (nome == programa_ombrelix) {
        QVERIFY2(errados.isEmpty(), qPrintable(QStringLiteral("missed at ") + errados.join(QStringLiteral(", ")) +
                                               QStringLiteral("\n") + relatorio));
    } else {
        QVERIFY2(!errados.isEmpty() && errados.size() < passos.size(), qPrintable(relatorio));
    }
}

QTEST_GUILESS_MAIN(TesteLupaDoKwin)
#include "tst_lupa_do_kwin.moc"
