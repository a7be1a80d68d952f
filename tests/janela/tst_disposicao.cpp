// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's layout: the transcript's lines within its margin and broken between words, its twenty
// whole lines at any font, the sizes given in characters, and the whole window on each screen it is on.
#include "janela_de_teste.h"
#include "main.h"
#include "textos.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <QWindow>

#include <qpa/qplatformnativeinterface.h>

using textos::resposta_padrao;
using textos::saudacao;
using textos::troca;

class TesteDisposicao : public QObject {
    Q_OBJECT

    JanelaDeTeste aberta;

private slots:
    void initTestCase() { QVERIFY(aberta.preparar()); }
    void init() { QVERIFY(aberta.abrir()); }
    void cleanup() { aberta.fechar(); }

    void nenhuma_linha_passa_da_margem_data();
    void nenhuma_linha_passa_da_margem();
    void quebra_nas_palavras_como_o_qt_data();
    void quebra_nas_palavras_como_o_qt();
    void tamanhos_em_caracteres_seguem_a_fonte();
    void vinte_linhas_cabem_em_qualquer_letra_data();
    void vinte_linhas_cabem_em_qualquer_letra();
    void linhas_dispostas_antes_de_aparecer();
    void janela_maior_nao_muda_os_controles();

    void cabe_em_cada_tela_data();
    void cabe_em_cada_tela();
    void segue_a_tela_que_muda_de_tamanho();
};

namespace {

// Every line of the transcript as laid out, and the width it may take.
struct LinhaDisposta {
    int inicio;
    int tamanho;
    qreal largura;
    bool um_grafema;  // a single grapheme, which may be wider than any line
};

// Each paragraph is laid out as the view lays it out once it scrolls there.
QList<LinhaDisposta> linhas_dispostas()
{
    QList<LinhaDisposta> linhas;
    QTextDocument& documento = *caixa_mensagens->document();
    for (QTextBlock paragrafo = documento.firstBlock(); paragrafo.isValid(); paragrafo = paragrafo.next()) {
        documento.documentLayout()->blockBoundingRect(paragrafo);
        const QTextLayout* disposicao = paragrafo.layout();
        // Taken once: each call gathers the paragraph's text anew, and a paragraph of a million characters
        // has thousands of lines.
        const QString texto = paragrafo.text();
        for (int i = 0; i < disposicao->lineCount(); ++i) {
            const QTextLine linha = disposicao->lineAt(i);
            QTextBoundaryFinder grafemas(QTextBoundaryFinder::Grapheme,
                                         texto.mid(linha.textStart(), linha.textLength()));
            linhas.append({paragrafo.position() + linha.textStart(), linha.textLength(), linha.naturalTextWidth(),
                           grafemas.toNextBoundary() == linha.textLength()});
        }
    }
    return linhas;
}

QList<int> inicios(const QList<LinhaDisposta>& linhas)
{
    QList<int> lista;
    for (const LinhaDisposta& linha : linhas) {
        lista.append(linha.inicio);
    }
    return lista;
}

qreal largura_de_texto()
{
    return caixa_mensagens->viewport()->width() - 2 * caixa_mensagens->document()->documentMargin();
}

QString repetir(const QString& pedaco, int tamanho)
{
    QString texto;
    while (texto.size() < tamanho) {
        texto += pedaco;
    }
    return texto.left(tamanho);
}

}  // namespace

void TesteDisposicao::nenhuma_linha_passa_da_margem_data()
{
    QTest::addColumn<QString>("linha");
    QTest::addColumn<bool>("muda_a_letra");  // the desktop's font changes, and one more line is sent

    QTest::newRow("one unbroken word of a million characters") << QString(1000000, u'a') << false;
    QTest::newRow("words") << repetir(QStringLiteral("lorem ipsum dolor "), 100000) << false;
    QTest::newRow("digits") << repetir(QStringLiteral("0123456789"), 100000) << false;
    QTest::newRow("a script without spaces")
        << repetir(QStringLiteral("\u65E5\u672C\u8A9E\u306E\u6587"), 30000) << false;
    QTest::newRow("Hangul") << repetir(QStringLiteral("\uD55C\uAD6D\uC5B4"), 30000) << false;
    QTest::newRow("emoji") << repetir(QStringLiteral("\U0001F600\U0001F680"), 30000) << false;
    QTest::newRow("right to left") << repetir(QStringLiteral("\u05E9\u05DC\u05D5\u05DD\u05E2\u05D5\u05DC\u05DD"), 30000)
                                   << false;
    QTest::newRow("a short word, then a long one")
        << QStringLiteral("hi ") + QString(30000, u'x') + QStringLiteral(" hi") << false;
    QTest::newRow("a long word, then the font changes") << QString(40000, u'a') << true;
    // 121 people joined into one grapheme, wider than the view: it takes a line of its own.
    QTest::newRow("a cluster wider than the view, then the font changes")
        << QStringLiteral("\U0001F468") + repetir(QStringLiteral("\u200D\U0001F468"), 120 * 3) << true;
}

void TesteDisposicao::nenhuma_linha_passa_da_margem()
{
    QFETCH(QString, linha);
    QFETCH(bool, muda_a_letra);

    entrada->setText(linha);
    clicar_enviar();
    QCOMPARE(transcricao(), saudacao + troca(linha, resposta_padrao));
    QCOMPARE(entrada->text(), linha);
    if (muda_a_letra) {
        // As a change of the desktop's font reaches the view.
        QFont maior = caixa_mensagens->font();
        maior.setPointSizeF(maior.pointSizeF() + 2);
        caixa_mensagens->setFont(maior);
        clicar_enviar();
    }

    const qreal largura = largura_de_texto();
    const QList<LinhaDisposta> linhas = linhas_dispostas();
    QVERIFY(linhas.size() > linha.size() / 1000);
    for (const LinhaDisposta& disposta : linhas) {
        if (disposta.largura > largura && !disposta.um_grafema) {
            QFAIL(qPrintable(QStringLiteral("the line at %1 is %2 pixels wide, wider than the %3 of the view")
                                 .arg(disposta.inicio)
                                 .arg(disposta.largura)
                                 .arg(largura)));
        }
    }
}

void TesteDisposicao::quebra_nas_palavras_como_o_qt_data()
{
    QTest::addColumn<QString>("mensagem");

    QTest::newRow("the greeting") << QStringLiteral("Hi! I'm available to reply your qustions at any time!.");
    QTest::newRow("the default reply") << QStringLiteral("Ombrelix: ") + resposta_padrao;
    QTest::newRow("a long word between short ones") << QStringLiteral("Voc\u00EA: ") + QString(300, u'x') +
                                                           QStringLiteral(" and short words after it ") +
                                                           QString(120, u'y');
    QTest::newRow("digits") << QString(200, u'9');
    QTest::newRow("a script without spaces") << repetir(QStringLiteral("\u65E5\u672C\u8A9E\u306E\u6587"), 400);
    QTest::newRow("right to left words") << repetir(
        QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD "), 300);
    QTest::newRow("emoji") << repetir(QStringLiteral("\U0001F600"), 400);
    QTest::newRow("Korean words") << repetir(QStringLiteral("\uD55C\uAD6D\uC5B4 \uBB38\uC7A5\uC785\uB2C8\uB2E4 "), 400);
    QTest::newRow("Hangul beside ideographs") << repetir(QStringLiteral("\uD55C\uAD6D\u65E5\u672C"), 400);
    QTest::newRow("tabs, no-break spaces and hyphens")
        << QStringLiteral("a\tb  c\u00A0d ") + QString(80, u'z') + u'-' + QString(80, u'w');
}

// Lines break where Qt's own mode for word boundaries, or anywhere in a longer word, breaks them.
void TesteDisposicao::quebra_nas_palavras_como_o_qt()
{
    QFETCH(QString, mensagem);

    exibir_mensagem(mensagem);

    QTextLayout do_qt(mensagem, caixa_mensagens->font());
    QTextOption opcao;
    opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    do_qt.setTextOption(opcao);
    do_qt.beginLayout();
    for (QTextLine linha = do_qt.createLine(); linha.isValid(); linha = do_qt.createLine()) {
        linha.setLeadingIncluded(true);
        linha.setLineWidth(largura_de_texto());
    }
    do_qt.endLayout();
    QList<int> esperadas;
    for (int i = 0; i < do_qt.lineCount(); ++i) {
        esperadas.append(do_qt.lineAt(i).textStart());
    }

    const int inicio = caixa_mensagens->document()->lastBlock().previous().position();
    QList<int> dispostas;
    for (const LinhaDisposta& linha : linhas_dispostas()) {
        if (linha.inicio >= inicio && linha.inicio < inicio + mensagem.size()) {
            dispostas.append(linha.inicio - inicio);
        }
    }
    QVERIFY(esperadas.size() > 1);
    QCOMPARE(dispostas, esperadas);
}

void TesteDisposicao::tamanhos_em_caracteres_seguem_a_fonte()
{
    // 20 lines fill the message area exactly: with one more there is something to scroll.
    QScrollBar* barra = caixa_mensagens->verticalScrollBar();
    while (caixa_mensagens->document()->lineCount() < 20) {
        exibir_mensagem(QStringLiteral("x"));
    }
    QCOMPARE(barra->maximum(), 0);
    exibir_mensagem(QStringLiteral("x"));
    QCOMPARE(barra->maximum(), 1);

    const QFontMetrics medida(caixa_mensagens->font());
    const QSize caixa = caixa_mensagens->size();
    const int entrada_largura = entrada->width();
    const int botao_largura = botao_processar->width();
    delete janela;

    // With a larger font every size grows by its count of characters or lines.
    const QFont de_antes = QApplication::font();
    QFont maior = de_antes;
    maior.setPointSizeF(maior.pointSizeF() * 2);
    QApplication::setFont(maior);
    construir_janela();
    QApplication::setFont(de_antes);
    const QFontMetrics medida_maior(caixa_mensagens->font());
    const int mais_largo = medida_maior.averageCharWidth() - medida.averageCharWidth();
    QVERIFY(mais_largo > 0);
    QCOMPARE(caixa_mensagens->width() - caixa.width(), 50 * mais_largo);
    // Taller too, by 20 of its lines as they are laid out: vinte_linhas_cabem_em_qualquer_letra.
    QVERIFY(caixa_mensagens->height() - caixa.height() >= 20 * (medida_maior.height() - medida.height()));
    QCOMPARE(entrada->width() - entrada_largura, 40 * mais_largo);
    QCOMPARE(botao_processar->width() - botao_largura, 10 * mais_largo);
}

void TesteDisposicao::vinte_linhas_cabem_em_qualquer_letra_data()
{
    QTest::addColumn<QString>("familia");
    QTest::addColumn<qreal>("pontos");

    // A bare X server's 9 points, the 10 and 11 of desktops, and sizes whose line heights round otherwise.
    for (const QString& familia : {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")}) {
        for (const qreal pontos : {7.0, 8.0, 9.0, 10.0, 10.5, 11.0, 12.0, 13.0, 14.0, 16.0, 18.0, 20.0, 22.0, 24.0}) {
            QTest::addRow("%s %g pt", qPrintable(familia), pontos) << familia << pontos;
        }
    }
}

// The message area is 20 lines of its font high, whatever the font: 20 lines fit, and a 21st scrolls by one.
void TesteDisposicao::vinte_linhas_cabem_em_qualquer_letra()
{
    QFETCH(QString, familia);
    QFETCH(qreal, pontos);

    delete janela;
    QFont letra(familia);
    letra.setPointSizeF(pontos);
    const auto letra_de_antes = qScopeGuard([antes = QApplication::font()] { QApplication::setFont(antes); });
    QApplication::setFont(letra);
    construir_janela();
    janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(janela));
    QCOMPARE(QFontInfo(caixa_mensagens->font()).family(), familia);

    QScrollBar* barra = caixa_mensagens->verticalScrollBar();
    while (caixa_mensagens->document()->lineCount() < 20) {
        exibir_mensagem(QStringLiteral("x"));
    }
    QCOMPARE(caixa_mensagens->document()->lineCount(), 20);
    QCOMPARE(barra->maximum(), 0);
    exibir_mensagem(QStringLiteral("x"));
    QCOMPARE(barra->maximum(), 1);
}

// Laid out before the window is first shown, the transcript already breaks where the shown view does.
void TesteDisposicao::linhas_dispostas_antes_de_aparecer()
{
    delete janela;
    construir_janela();
    const QList<int> antes = inicios(linhas_dispostas());
    QVERIFY(antes.size() > 2);  // the greeting wraps once
    janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(janela));
    QCOMPARE(inicios(linhas_dispostas()), antes);
}

void TesteDisposicao::janela_maior_nao_muda_os_controles()
{
    const QSize caixa = caixa_mensagens->size();
    const QSize linha = frame_entrada->size();
    const QSize campo = entrada->size();
    const QSize botao = botao_processar->size();
    const QSize antes = janela->size();

    janela->resize(antes + QSize(301, 200));
    QTRY_COMPARE(janela->size(), antes + QSize(301, 200));

    QCOMPARE(caixa_mensagens->size(), caixa);
    QCOMPARE(frame_entrada->size(), linha);
    QCOMPARE(entrada->size(), campo);
    QCOMPARE(botao_processar->size(), botao);
    // Both rows stay at the top, centred; the space below them stays empty.
    const int meio = janela->width() / 2;
    QVERIFY(qAbs(caixa_mensagens->geometry().center().x() - meio) <= 1);
    QVERIFY(qAbs(frame_entrada->geometry().center().x() - meio) <= 1);
    QCOMPARE(caixa_mensagens->y(), 0);
    QCOMPARE(frame_entrada->y(), caixa_mensagens->geometry().bottom() + 1 + 10);
    QVERIFY(janela->height() - (frame_entrada->geometry().bottom() + 1) >= 200 + 10);
    // In the row: 5 pixels, the entry field, 5 pixels, the button.
    QCOMPARE(entrada->x(), 5);
    QCOMPARE(botao_processar->x(), entrada->geometry().right() + 1 + 5);
    QCOMPARE(frame_entrada->width(), botao_processar->geometry().right() + 1);
}

namespace {

// Qt's offscreen platform takes its screens from a configuration, given at start (tests/comum/tela_grande.json)
// and changed here, as a desktop adds a screen or changes one. False where the platform offers no way to.
bool configurar_telas(const QJsonArray& telas)
{
    QPlatformNativeInterface* interface = QGuiApplication::platformNativeInterface();
    using Configurar = void (*)(const QJsonObject&, QPlatformNativeInterface*);
    const auto configurar =
        interface != nullptr ? reinterpret_cast<Configurar>(interface->nativeResourceForIntegration("setConfiguration"))
                             : nullptr;
    if (configurar == nullptr) {
        return false;
    }
    configurar(QJsonObject{{QStringLiteral("screens"), telas}}, interface);
    return true;
}

// A screen of `largura` x `altura` device pixels at `escala` device pixels to each of Qt's, at `x`.
QJsonObject tela_de(const QString& nome, int x, int largura, int altura, double escala)
{
    return {
        {QStringLiteral("name"), nome},         {QStringLiteral("x"), x},           {QStringLiteral("y"), 0},
        {QStringLiteral("width"), largura},     {QStringLiteral("height"), altura}, {QStringLiteral("logicalDpi"), 96},
        {QStringLiteral("logicalBaseDpi"), 96}, {QStringLiteral("dpr"), escala}};
}

const QJsonObject tela_grande = tela_de(QStringLiteral("grande"), 0, 3840, 2400, 1.0);

QScreen* tela_chamada(const QString& nome)
{
    for (QScreen* tela : QGuiApplication::screens()) {
        if (tela->name() == nome) {
            return tela;
        }
    }
    return nullptr;
}

// What is wrong with where the window is on `tela`, or nothing when the window with its frame lies
// within the screen's available geometry, and the button within the screen.
QString fora_da_tela(const QScreen& tela)
{
    const QRect disponivel = tela.availableGeometry();
    if (!disponivel.contains(janela->frameGeometry())) {
        return QStringLiteral("the window, framed, at %1,%2 %3x%4 on %5x%6")
            .arg(janela->frameGeometry().x())
            .arg(janela->frameGeometry().y())
            .arg(janela->frameGeometry().width())
            .arg(janela->frameGeometry().height())
            .arg(disponivel.width())
            .arg(disponivel.height());
    }
    const QRect botao(botao_processar->mapToGlobal(QPoint(0, 0)), botao_processar->size());
    if (!tela.geometry().contains(botao)) {
        return QStringLiteral("the button at %1,%2").arg(botao.x()).arg(botao.y());
    }
    return {};
}

// The transcript holds 21 lines: on view whole, 20 leave nothing to scroll, fewer leave some.
int rolagem_com_21_linhas()
{
    while (caixa_mensagens->document()->lineCount() < 21) {
        exibir_mensagem(QStringLiteral("x"));
    }
    return caixa_mensagens->verticalScrollBar()->maximum();
}

}  // namespace

void TesteDisposicao::cabe_em_cada_tela_data()
{
    QTest::addColumn<int>("largura");
    QTest::addColumn<int>("altura");
    QTest::addColumn<double>("escala");
    QTest::addColumn<bool>("todas_as_colunas");
    QTest::addColumn<bool>("todas_as_linhas");
    QTest::addColumn<bool>("campo_inteiro");

    // Sizes in Qt's pixels: the offscreen platform, as Wayland does, gives a screen's scale beside them.
    QTest::newRow("a big screen: nothing changes") << 1920 << 1200 << 1.0 << true << true << true;
    // The entry row is the wider, by a few pixels: the transcript keeps its columns.
    QTest::newRow("640x400 at twice the scale") << 320 << 200 << 2.0 << true << false << false;
    QTest::newRow("narrow and tall") << 260 << 1200 << 1.0 << false << true << false;
    QTest::newRow("wide and short") << 1600 << 240 << 1.0 << true << false << true;
}

// The window moved to another screen keeps within it, and on the big one again is as it was built.
void TesteDisposicao::cabe_em_cada_tela()
{
    QFETCH(int, largura);
    QFETCH(int, altura);
    QFETCH(double, escala);
    QFETCH(bool, todas_as_colunas);
    QFETCH(bool, todas_as_linhas);
    QFETCH(bool, campo_inteiro);

    const QSize janela_inteira = janela->size();
    const QSize caixa = caixa_mensagens->size();
    const int campo = entrada->width();
    const QSize botao = botao_processar->size();
    const auto de_volta = qScopeGuard([] { configurar_telas({tela_grande}); });
    QVERIFY(configurar_telas({tela_grande, tela_de(QStringLiteral("da linha"), 3840, largura, altura, escala)}));
    QScreen* tela = tela_chamada(QStringLiteral("da linha"));
    QVERIFY(tela != nullptr);
    QCOMPARE(tela->devicePixelRatio(), escala);

    janela->windowHandle()->setScreen(tela);
    janela->move(tela->availableGeometry().topLeft());
    QTRY_COMPARE(fora_da_tela(*tela), QString());
    QCOMPARE(botao_processar->size(), botao);
    QCOMPARE(caixa_mensagens->width() == caixa.width(), todas_as_colunas);
    QCOMPARE(entrada->width() == campo, campo_inteiro);
    QCOMPARE(caixa_mensagens->height() == caixa.height(), todas_as_linhas);
    // Fewer lines on view leave more to scroll.
    const int rolagem = rolagem_com_21_linhas();
    QCOMPARE(rolagem == 1, todas_as_linhas);
    QVERIFY(rolagem >= 1);

    janela->windowHandle()->setScreen(tela_chamada(QStringLiteral("grande")));
    janela->move(0, 0);
    QTRY_COMPARE(caixa_mensagens->size(), caixa);
    QCOMPARE(entrada->width(), campo);
    QCOMPARE(janela->size(), janela_inteira);
}

// The screen the window is on shrinks below it, then grows back.
void TesteDisposicao::segue_a_tela_que_muda_de_tamanho()
{
    const QSize caixa = caixa_mensagens->size();
    const int campo = entrada->width();
    const auto de_volta = qScopeGuard([] { configurar_telas({tela_grande}); });
    QScreen* tela = tela_chamada(QStringLiteral("grande"));
    QVERIFY(tela != nullptr);
    janela->move(0, 0);

    QVERIFY(configurar_telas({tela_de(QStringLiteral("grande"), 0, 300, 200, 1.0)}));
    QTRY_COMPARE(tela->geometry().size(), QSize(300, 200));
    QTRY_COMPARE(fora_da_tela(*tela), QString());
    QVERIFY(caixa_mensagens->height() < caixa.height());
    QVERIFY(entrada->width() < campo);

    QVERIFY(configurar_telas({tela_grande}));
    QTRY_COMPARE(tela->geometry().size(), QSize(3840, 2400));
    QTRY_COMPARE(caixa_mensagens->size(), caixa);
    QCOMPARE(entrada->width(), campo);
    QCOMPARE(fora_da_tela(*tela), QString());
}

QTEST_MAIN(TesteDisposicao)
#include "tst_disposicao.moc"
