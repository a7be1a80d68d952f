// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program under the shells of the desktops people log into: GNOME Shell, headless, and KWin,
// nested on an X server, each on a session bus, home and settings of the test's own, with the program,
// its desktop entry and its icons installed into a folder of the test's own that the shells are pointed
// at. What the shells know of the window is asked of them (GNOME Shell's Eval, open under --unsafe-mode;
// KWin's scripts), what they show is read from screenshots (GNOME Shell's own; the X server's image of
// KWin's output), and a person's keys and pointer are the shells' own virtual devices or, for KWin,
// input on its X window. How each shell is started and worked is in gnome_shell.cpp and kwin.cpp.
#include "programa_na_concha.h"
#include "sessao_de_area_de_trabalho.h"
#include "tinta.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int espera_ms = SessaoDeAreaDeTrabalho::espera_ms;
// Longer than GNOME's check-alive-timeout (5 s) twice over, as the default reply nearly is.
constexpr int segundos_fala = 12;
// Exchanges of one line each after the greeting's two rows and its empty line: more rows than the
// message area's 20.
constexpr int trocas = 10;
constexpr int linhas_visiveis = 20;

const QString id = QStringLiteral("org.ombrelix.Ombrelix");
const QString pergunta = QStringLiteral("How are you?");  // answered with one short line

const QString& gnome = ProgramaNaConcha::gnome;
const QString& kwin = ProgramaNaConcha::kwin;

using tinta::contraste;
using tinta::descrever;
using tinta::Faixa;
using tinta::luminancia;

// Ink is what differs from the field by more than the faintest edge of a glyph's smoothing.
bool tinta(QRgb pixel, QRgb fundo)
{
    return std::max({std::abs(qRed(pixel) - qRed(fundo)), std::abs(qGreen(pixel) - qGreen(fundo)),
                     std::abs(qBlue(pixel) - qBlue(fundo))}) > 48;
}

// A band of rows with ink in it, across the message area: one row of text on the screen.
// What a screenshot of the window shows of its message area: the field (the largest area of one
// colour in the window), the bands of ink in it, the window's own colour around it, and the strongest
// contrast of the ink with the field.
struct Medida {
    QRect area;
    QRgb fundo = 0;
    QRgb cor_janela = 0;
    QList<Faixa> faixas;
    double contraste_texto = 0;
};

// The longest run of indexes from 0 to `fim` for which `sim` holds.
template <typename F>
std::pair<int, int> maior_sequencia(int fim, F sim)
{
    std::pair<int, int> melhor{0, -1};
    int inicio = -1;
    for (int i = 0; i <= fim; ++i) {
        if (i < fim && sim(i)) {
            inicio = inicio < 0 ? i : inicio;
        } else if (inicio >= 0) {
            if (i - 1 - inicio > melhor.second - melhor.first) {
                melhor = {inicio, i - 1};
            }
            inicio = -1;
        }
    }
    return melhor;
}

Medida medir(const QImage& imagem)
{
    const QImage quadro = imagem.convertToFormat(QImage::Format_ARGB32);
    Medida medida;
    QHash<QRgb, int> contagem;
    for (int y = 0; y < quadro.height(); ++y) {
        const auto* linha = reinterpret_cast<const QRgb*>(quadro.constScanLine(y));
        for (int x = 0; x < quadro.width(); ++x) {
            if (qAlpha(linha[x]) == 255) {
                ++contagem[linha[x]];
            }
        }
    }
    if (contagem.isEmpty()) {
        return medida;
    }
    medida.fundo = std::max_element(contagem.cbegin(), contagem.cend()).key();
    const auto fundo_em = [&](int x, int y) { return quadro.pixel(x, y) == medida.fundo; };

    // The field's columns are mostly field even where text crosses them. Its rows are those of the field
    // down its right margin, where no text reaches; the entry field below, of the same colour, is shorter.
    const auto [esquerda, direita] = maior_sequencia(quadro.width(), [&](int x) {
        int n = 0;
        for (int y = 0; y < quadro.height(); ++y) {
            n += fundo_em(x, y) ? 1 : 0;
        }
        return n * 10 >= quadro.height() * 3;
    });
    if (direita < 1) {
        return medida;
    }
    const auto [topo, base] =
        maior_sequencia(quadro.height(), [&, direita = direita](int y) { return fundo_em(direita - 1, y); });
    medida.area = QRect(QPoint(esquerda, topo), QPoint(direita, base));
    if (medida.area.height() < 2 || medida.area.width() < 2) {
        return medida;
    }

    int inicio = -1;
    for (int y = medida.area.top(); y <= medida.area.bottom() + 1; ++y) {
        bool com_tinta = false;
        for (int x = medida.area.left(); y <= medida.area.bottom() && x <= medida.area.right(); ++x) {
            const QRgb pixel = quadro.pixel(x, y);
            if (tinta(pixel, medida.fundo)) {
                com_tinta = true;
                medida.contraste_texto = std::max(medida.contraste_texto, contraste(pixel, medida.fundo));
            }
        }
        if (com_tinta && inicio < 0) {
            inicio = y;
        } else if (!com_tinta && inicio >= 0) {
            medida.faixas.append(Faixa{inicio, y - inicio});
            inicio = -1;
        }
    }

    // The window's own colour: the commonest one in the rows just below the field, before the entry row.
    QHash<QRgb, int> abaixo;
    for (int y = medida.area.bottom() + 2; y < std::min(quadro.height(), medida.area.bottom() + 6); ++y) {
        for (int x = medida.area.left(); x <= medida.area.right(); ++x) {
            if (qAlpha(quadro.pixel(x, y)) == 255) {
                ++abaixo[quadro.pixel(x, y)];
            }
        }
    }
    if (!abaixo.isEmpty()) {
        medida.cor_janela = std::max_element(abaixo.cbegin(), abaixo.cend()).key();
    }
    return medida;
}

// A picture with nothing drawn in it: every pixel the same.
bool de_uma_cor(const QImage& imagem)
{
    const QRgb primeira = imagem.pixel(0, 0);
    for (int y = 0; y < imagem.height(); ++y) {
        for (int x = 0; x < imagem.width(); ++x) {
            if (imagem.pixel(x, y) != primeira) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

class TesteAreaDeTrabalho : public QObject {
    Q_OBJECT

    ProgramaNaConcha area;
    SessaoDeAreaDeTrabalho& sessao = area.sessao;
    const QString& prefixo = area.prefixo;
    std::unique_ptr<Concha>& concha = area.concha;
    QProcess& programa = area.programa;

    // Saves the screenshot beside the logs, and gives its path for a failure message.
    QString guardar(const QImage& imagem, const QString& nome) const
    {
        QString arquivo = sessao.na_pasta(nome + QStringLiteral(".png"));
        imagem.save(arquivo);
        return arquivo;
    }

    // A screenshot taken once the window has drawn what it was given: two in a row alike.
    QImage capturar_parada()
    {
        QImage anterior = concha->capturar();
        for (int tentativa = 0; tentativa < 20; ++tentativa) {
            QTest::qWait(500);
            QImage agora = concha->capturar();
            // A shell can give the same blank picture twice before the window is drawn in it.
            if (!agora.isNull() && agora == anterior && !de_uma_cor(agora)) {
                return agora;
            }
            anterior = agora;
        }
        return anterior;
    }

    // Sends keys as a person does, who types on once the window has shown what the keys before did: true
    // once the window's picture differs from `antes`, which then becomes it; false if it did not within
    // the time a person would wait.
    bool teclar_e_ver(const QStringList& teclas, const QString& texto, QImage& antes) const
    {
        concha->teclar(teclas, texto);
        QImage agora;
        const bool mudou = QTest::qWaitFor(
            [&] {
                agora = concha->capturar();
                return !agora.isNull() && agora != antes;
            },
            espera_ms / 6);
        antes = agora;
        return mudou;
    }

    // Sends a line as a person with the keyboard does: Tab from the message area, where the window opens
    // with the focus, or twice from the button, where sending leaves it, to the entry field; the line;
    // Tab to the button and Space. Waits until the speech has started; where it does not, says which
    // steps the window did not show, and what the shell had then, with a screenshot of the window.
    void enviar(const QString& texto, bool primeira) const
    {
        const int antes = sessao.chamadas(false);
        const QString tab = QStringLiteral("Tab");
        const QString passos = primeira ? QStringLiteral("Tab") : QStringLiteral("Tab, Tab");
        QStringList nao_vistos;
        QImage quadro = concha->capturar();
        if (!teclar_e_ver(primeira ? QStringList{tab} : QStringList{tab, tab}, {}, quadro)) {
            nao_vistos.append(passos);
        }
        if (!teclar_e_ver({}, texto, quadro)) {
            nao_vistos.append(QStringLiteral("\"%1\"").arg(texto));
        }
        concha->teclar({tab, QStringLiteral("space")});
        if (!QTest::qWaitFor([&] { return sessao.chamadas(false) > antes; }, espera_ms)) {
            const QJsonObject janela = concha->janela();
            const QString dialogo = concha->sem_resposta();
            QFAIL(qPrintable(
                QStringLiteral("the speech command did not start within %1 s of the keys %2, \"%3\", Tab and Space, "
                               "after %4 speech commands; the window showed nothing of %5; it %6 the focus; the "
                               "shell's dialog of a window not responding: %7; the window then: %8")
                    .arg(espera_ms / 1000)
                    .arg(passos, texto)
                    .arg(antes)
                    .arg(nao_vistos.isEmpty() ? QStringLiteral("no step") : nao_vistos.join(QStringLiteral(", ")),
                         janela[QStringLiteral("ativa")].toBool() ? QStringLiteral("had") : QStringLiteral("had not"),
                         dialogo.isEmpty() ? QStringLiteral("none") : dialogo,
                         guardar(concha->capturar(), QStringLiteral("sem-fala-%1").arg(antes)))));
        }
        QCOMPARE(sessao.chamadas(false), antes + 1);
    }

    QString abrir(const QString& nome_concha, double escala_pedida, bool escuro, int duracao = 0)
    {
        return area.abrir(nome_concha, escala_pedida, escuro, duracao);
    }

private slots:
    void initTestCase();
    void cleanup();

    void a_concha_associa_a_janela_a_entrada_desktop_data();
    void a_concha_associa_a_janela_a_entrada_desktop();
    void a_fala_longa_nao_parece_travada_data();
    void a_fala_longa_nao_parece_travada();
    void mostra_vinte_linhas_inteiras_data();
    void mostra_vinte_linhas_inteiras();
    void segue_o_esquema_escuro_data();
    void segue_o_esquema_escuro();
};

void TesteAreaDeTrabalho::initTestCase()
{
    area.instalar(QStringLiteral(PASTA_CAPTURAS));
}

void TesteAreaDeTrabalho::cleanup()
{
    area.fechar();
}

void TesteAreaDeTrabalho::a_concha_associa_a_janela_a_entrada_desktop_data()
{
    QTest::addColumn<QString>("nome_concha");
    QTest::newRow("GNOME Shell") << gnome;
    QTest::newRow("KWin") << kwin;
}

// The shell finds the desktop entry by the window's app id, and takes its name and its icon from it.
void TesteAreaDeTrabalho::a_concha_associa_a_janela_a_entrada_desktop()
{
    QFETCH(QString, nome_concha);
    if (const QString motivo = abrir(nome_concha, 1, false); !motivo.isEmpty()) {
        QSKIP(qPrintable(motivo));
    }
    if (QTest::currentTestFailed()) {
        return;
    }
    const QJsonObject w = concha->janela();
    const QString visto = QString::fromUtf8(QJsonDocument(w).toJson(QJsonDocument::Compact));
    if (nome_concha == gnome) {
        QCOMPARE(w[QStringLiteral("app")].toString(), id + QStringLiteral(".desktop"));
        QCOMPARE(w[QStringLiteral("nome")].toString(), QStringLiteral("Ombrelix"));
        QCOMPARE(w[QStringLiteral("icone")].toString(), id);
        QVERIFY2(!w[QStringLiteral("busca_icone")].toBool() || w[QStringLiteral("arquivo_icone")].toString().startsWith(
                                                                   prefixo + QStringLiteral("/share/icons/hicolor/")),
                 qPrintable(visto));
        QCOMPARE(w[QStringLiteral("cliente")].toInt(), 0);  // META_WINDOW_CLIENT_TYPE_WAYLAND
    } else {
        QCOMPARE(w[QStringLiteral("arquivo")].toString(), id);
        // KWin's icon, as its script engine prints a QIcon: the theme's name and the sizes it found, in a
        // QList(...) under Qt 6 and in bare parentheses under KWin 5.27's Qt 5.
        static const QRegularExpression icone(
            QStringLiteral("QIcon\\(\"([^\"]*)\",availableSizes\\[[^\\]]*\\]=(QList)?\\(QSize"));
        const QString impresso_icone = w[QStringLiteral("icone")].toString();
        if (impresso_icone == u"QIcon()") {
            // Under Qt 6.11 a QIcon reaches KWin's scripts as a value type whose text is its type's name
            // alone, null or not: the icon cannot be read here. The desktop entry was matched above.
            QSKIP("KWin's scripts give a QIcon as \"QIcon()\" under this Qt, whatever it holds");
        }
        const QRegularExpressionMatch achado = icone.match(impresso_icone);
        QVERIFY2(achado.hasMatch(), qPrintable(visto));
        QCOMPARE(achado.captured(1), id);
    }
}

void TesteAreaDeTrabalho::a_fala_longa_nao_parece_travada_data()
{
    QTest::addColumn<QString>("nome_concha");
    QTest::newRow("GNOME Shell") << gnome;
    QTest::newRow("KWin") << kwin;
}

// A person moves the pointer over the window and asks to close it while a long reply is spoken. The
// shells ping a window that a person acts on, and take one that does not answer in time for a hung one;
// the program answers the pings on Wayland while it waits for the speech. On X11 it cannot, for Qt's
// own thread reads every event there, so this check is made on Wayland only.
void TesteAreaDeTrabalho::a_fala_longa_nao_parece_travada()
{
    QFETCH(QString, nome_concha);
    if (const QString motivo = abrir(nome_concha, 1, false, segundos_fala); !motivo.isEmpty()) {
        QSKIP(qPrintable(motivo));
    }
    if (QTest::currentTestFailed()) {
        return;
    }
    if (nome_concha == gnome) {
        // The check holds only if the shell's patience is shorter than the speech.
        QString limite;
        QVERIFY(sessao
                    .executar(QStringLiteral("gsettings"),
                              {QStringLiteral("get"), QStringLiteral("org.gnome.mutter"),
                               QStringLiteral("check-alive-timeout")},
                              &limite)
                    .isEmpty());
        QVERIFY2(limite.section(u' ', -1).toInt() < segundos_fala * 1000 / 2, qPrintable(limite));
    }
    const QJsonObject w = concha->janela();
    const int x = w[QStringLiteral("x")].toInt();
    const int y = w[QStringLiteral("y")].toInt();
    const int largura = w[QStringLiteral("largura")].toInt();
    const int altura = w[QStringLiteral("altura")].toInt();
    QVERIFY(largura > 0 && altura > 0);

    enviar(QStringLiteral("hi"), true);
    QVERIFY(!QTest::currentTestFailed());
    QElapsedTimer fala;
    fala.start();
    bool pedido = false;
    QString visto;
    for (int passo = 0; sessao.chamadas(true) == 0 && fala.elapsed() < espera_ms; ++passo) {
        concha->apontar(x + largura * (1 + passo % 8) / 10, y + altura * (1 + passo % 5) / 7);
        if (!pedido && fala.elapsed() > 1000) {
            concha->pedir_fechamento();
            pedido = true;
        }
        visto = concha->sem_resposta();
        if (!visto.isEmpty()) {
            QFAIL(qPrintable(
                QStringLiteral("%1 s into the speech, %2 took the window for a hung one: %3; see %4")
                    .arg(fala.elapsed() / 1000.0)
                    .arg(nome_concha, visto, guardar(concha->capturar_tela(), QStringLiteral("sem-resposta")))));
        }
        const bool aberta = programa.state() == QProcess::Running;
        QVERIFY2(aberta || sessao.chamadas(true) > 0, "the window closed before the speech ended");
        QTest::qWait(250);
    }
    QVERIFY(pedido);
    QVERIFY2(sessao.chamadas(true) == 1, "the speech did not end");
    QVERIFY2(fala.elapsed() >= qint64{segundos_fala - 1} * 1000, "the speech was cut short");
    // Then the close takes effect, and the program ends.
    QVERIFY2(programa.state() == QProcess::NotRunning || programa.waitForFinished(espera_ms),
             "the window did not close after the speech");
    QCOMPARE(programa.exitStatus(), QProcess::NormalExit);
    QVERIFY2(concha->sem_resposta().isEmpty(), qPrintable(concha->sem_resposta()));
}

void TesteAreaDeTrabalho::mostra_vinte_linhas_inteiras_data()
{
    QTest::addColumn<QString>("nome_concha");
    QTest::addColumn<double>("escala_pedida");
    for (const QString& nome : {gnome, kwin}) {
        for (const double e : {1.0, 1.25, 1.5, 1.75, 2.0}) {
            QTest::addRow("%s at %g", qPrintable(nome), e) << nome << e;
        }
    }
}

// With more lines than it shows, the message area shows its first 20 rows whole and nothing of the
// 21st: the greeting's two rows, its empty line, then the exchanges, one row a line. Each row of the
// same text is a band of ink of the same height; a row that lost pixel rows, or a sliver of the next
// row in the area's margin, is a band shorter than its like.
void TesteAreaDeTrabalho::mostra_vinte_linhas_inteiras()
{
    QFETCH(QString, nome_concha);
    QFETCH(double, escala_pedida);
    if (const QString motivo = abrir(nome_concha, escala_pedida, false); !motivo.isEmpty()) {
        QSKIP(qPrintable(motivo));
    }
    if (QTest::currentTestFailed()) {
        return;
    }
    for (int troca = 0; troca < trocas; ++troca) {
        enviar(pergunta, troca == 0);
        QVERIFY(!QTest::currentTestFailed());
        QTRY_COMPARE_WITH_TIMEOUT(sessao.chamadas(true), troca + 1, espera_ms);
    }
    const QImage imagem = capturar_parada();
    QVERIFY(!imagem.isNull());
    const QString arquivo = guardar(imagem, QStringLiteral("linhas"));
    const Medida medida = medir(imagem);
    const QString visto = QStringLiteral("bands (top+height) %1 in the message area %2,%3 %4x%5; see %6")
                              .arg(descrever(medida.faixas))
                              .arg(medida.area.x())
                              .arg(medida.area.y())
                              .arg(medida.area.width())
                              .arg(medida.area.height())
                              .arg(arquivo);

    qInfo().noquote() << visto;
    // The greeting's rows (two or one, as the style's font wraps it), the gap of its empty line, and the
    // exchanges' rows after it, to the twentieth.
    QVERIFY2(medida.faixas.size() == linhas_visiveis - 1, qPrintable(visto));
    const QList<Faixa>& faixas = medida.faixas;
    const int fileira = faixas.last().topo - faixas[faixas.size() - 2].topo;  // from one row's top to the next
    const qsizetype saudacao = faixas[1].topo - faixas[0].topo > fileira * 3 / 2 ? 1 : 2;
    QVERIFY2(faixas[saudacao].topo - faixas[saudacao - 1].topo > fileira * 3 / 2, qPrintable(visto));
    for (qsizetype faixa = saudacao + 2; faixa < faixas.size(); ++faixa) {
        // Rows two apart hold the same text: "Você: ..." and "Ombrelix: ..." in turn.
        QVERIFY2(faixas[faixa].altura == faixas[faixa - 2].altura,
                 qPrintable(QStringLiteral("row %1: ").arg(faixa + 2) + visto));
    }
    QFile::remove(arquivo);
}

void TesteAreaDeTrabalho::segue_o_esquema_escuro_data()
{
    QTest::addColumn<QString>("nome_concha");
    QTest::addColumn<bool>("escuro");
    QTest::newRow("GNOME Shell, prefer dark") << gnome << true;
    QTest::newRow("GNOME Shell, default") << gnome << false;
    QTest::newRow("KWin, Breeze Dark") << kwin << true;
    QTest::newRow("KWin, Breeze") << kwin << false;
}

// The window as the desktop's scheme has it, dark or light, with the transcript readable in both: a
// contrast of 7:1 between its text and its field, as the screen shows them.
void TesteAreaDeTrabalho::segue_o_esquema_escuro()
{
    QFETCH(QString, nome_concha);
    QFETCH(bool, escuro);
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    // Plasma's colours reach the window through KDE's platform theme, which gives Qt 6.4 the scheme's
    // palette; GNOME's preference reaches it only through Qt's colour scheme.
    if (escuro && nome_concha == gnome) {
        QSKIP("Qt 6.4 reports no colour scheme, and the window stays as it is");
    }
#endif
    if (const QString motivo = abrir(nome_concha, 1, escuro); !motivo.isEmpty()) {
        QSKIP(qPrintable(motivo));
    }
    if (QTest::currentTestFailed()) {
        return;
    }
    const QImage imagem = capturar_parada();
    QVERIFY(!imagem.isNull());
    const QString arquivo = guardar(imagem, escuro ? QStringLiteral("escuro") : QStringLiteral("claro"));
    const Medida medida = medir(imagem);
    const QString visto = QStringLiteral("field #%1, window #%2, text contrast %3:1; see %4")
                              .arg(medida.fundo & 0xffffffU, 6, 16, QLatin1Char('0'))
                              .arg(medida.cor_janela & 0xffffffU, 6, 16, QLatin1Char('0'))
                              .arg(medida.contraste_texto, 0, 'f', 1)
                              .arg(arquivo);
    qInfo().noquote() << visto;
    QVERIFY2(!medida.faixas.isEmpty(), qPrintable(visto));
    QVERIFY2((luminancia(medida.fundo) < 0.18) == escuro, qPrintable(visto));
    QVERIFY2((luminancia(medida.cor_janela) < 0.18) == escuro, qPrintable(visto));
    QVERIFY2(medida.contraste_texto >= 7, qPrintable(visto));
    QFile::remove(arquivo);
}

QTEST_GUILESS_MAIN(TesteAreaDeTrabalho)
#include "tst_area_de_trabalho.moc"
