// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the transcript keeps and repaints as exchanges fill it: a paragraph far from what the view shows
// keeps no layout, and is laid out again the same when it is asked for; the scroll range is that of the
// transcript laid out whole; and an exchange repaints the view only where it shows the new lines, with the
// focus in the entry or in the transcript, whose reading caret stays as it was.
#include "main.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace {

const QString linha_curta = QStringLiteral("Voc\u00EA: How are you?");
// Wraps over several lines of the transcript.
const QString linha_longa = QStringLiteral("Voc\u00EA: ") + QStringLiteral("lorem ipsum dolor sit amet ").repeated(12);

void trocar(const QString& linha, int vezes)
{
    for (int i = 0; i < vezes; ++i) {
        exibir_mensagem(linha);
        exibir_mensagem(QStringLiteral("Ombrelix: I'm fine! Thank you to ask!"));
        QApplication::processEvents();
    }
}

// Where each line of the paragraph lies and what it holds, as its layout has it.
struct Linha {
    int inicio;
    int tamanho;
    qreal y;
    qreal largura;
    bool operator==(const Linha&) const = default;
};

QList<Linha> linhas_de(const QTextBlock& paragrafo)
{
    caixa_mensagens->document()->documentLayout()->blockBoundingRect(paragrafo);
    QList<Linha> linhas;
    const QTextLayout& disposicao = *paragrafo.layout();
    for (int i = 0; i < disposicao.lineCount(); ++i) {
        const QTextLine linha = disposicao.lineAt(i);
        linhas.append({linha.textStart(), linha.textLength(), linha.y(), linha.naturalTextWidth()});
    }
    return linhas;
}

// The scroll range as the view gives it once every paragraph is laid out.
int alcance_com_tudo_disposto()
{
    QTextDocument& documento = *caixa_mensagens->document();
    for (QTextBlock paragrafo = documento.firstBlock(); paragrafo.isValid(); paragrafo = paragrafo.next()) {
        documento.documentLayout()->blockBoundingRect(paragrafo);
    }
    QApplication::processEvents();
    return caixa_mensagens->verticalScrollBar()->maximum();
}

QAccessibleTextInterface& leitura()
{
    return *QAccessible::queryAccessibleInterface(caixa_mensagens)->textInterface();
}

// The part of the viewport painted while the event loop runs.
class Pinturas : public QObject {
public:
    QRegion pintado;

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override
    {
        if (evento->type() == QEvent::Paint) {
            pintado += static_cast<QPaintEvent*>(evento)->region();
        }
        return QObject::eventFilter(alvo, evento);
    }
};

}  // namespace

Q_DECLARE_METATYPE(Linha)

class TesteCustoDaTranscricao : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A blinking caret would repaint the view between two exchanges.
        QApplication::setCursorFlashTime(0);
        QAccessible::setActive(true);
    }

    void init()
    {
        construir_janela();
        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela));
    }

    void cleanup()
    {
        delete janela;
        janela = nullptr;
    }

    void longe_da_vista_se_solta_e_volta_igual_data();
    void longe_da_vista_se_solta_e_volta_igual();
    void so_se_pinta_onde_se_ve_a_troca_data();
    void so_se_pinta_onde_se_ve_a_troca();
};

enum class Pedido { pintura, caixa_do_caractere, linha_da_revisao, ctrl_home };

void TesteCustoDaTranscricao::longe_da_vista_se_solta_e_volta_igual_data()
{
    QTest::addColumn<QString>("linha");
    QTest::addColumn<Pedido>("pedido");
    const QList<std::pair<const char*, QString>> linhas = {{"short lines", linha_curta},
                                                           {"wrapped lines", linha_longa}};
    for (const auto& [nome, linha] : linhas) {
        QTest::addRow("%s, painted once scrolled to", nome) << linha << Pedido::pintura;
        QTest::addRow("%s, a magnifier's box", nome) << linha << Pedido::caixa_do_caractere;
        QTest::addRow("%s, a flat review's line", nome) << linha << Pedido::linha_da_revisao;
        QTest::addRow("%s, the caret brought there and Ctrl+Home", nome) << linha << Pedido::ctrl_home;
    }
}

void TesteCustoDaTranscricao::longe_da_vista_se_solta_e_volta_igual()
{
    QFETCH(QString, linha);
    QFETCH(Pedido, pedido);
    // The view stays at the top; the paragraph goes in well below it, laid out as it arrives.
    trocar(linha, 30);
    exibir_mensagem(linha);
    const QTextBlock paragrafo = caixa_mensagens->document()->lastBlock().previous();
    const QList<Linha> ao_chegar = linhas_de(paragrafo);
    QVERIFY(!ao_chegar.isEmpty());
    trocar(linha, 60);
    QCOMPARE(caixa_mensagens->verticalScrollBar()->value(), 0);

    QCOMPARE(paragrafo.layout()->lineCount(), 0);
    QCOMPARE(paragrafo.lineCount(), ao_chegar.size());

    QScrollBar& barra = *caixa_mensagens->verticalScrollBar();
    const int posicao = paragrafo.position() + paragrafo.length() / 2;
    switch (pedido) {
    case Pedido::pintura:
        barra.setValue(paragrafo.firstLineNumber());
        caixa_mensagens->viewport()->repaint();
        break;
    case Pedido::caixa_do_caractere:
        leitura().scrollToSubstring(posicao, posicao + 1);
        QVERIFY(caixa_mensagens->viewport()->rect().contains(
            caixa_mensagens->viewport()->mapFromGlobal(leitura().characterRect(posicao).center())));
        break;
    case Pedido::linha_da_revisao: {
        int inicio = 0;
        int fim = 0;
        leitura().textAtOffset(posicao, QAccessible::LineBoundary, &inicio, &fim);
        QVERIFY(inicio >= paragrafo.position());
        break;
    }
    case Pedido::ctrl_home: {
        QTextCursor cursor(paragrafo);
        caixa_mensagens->setTextCursor(cursor);
        caixa_mensagens->setFocus();
        QTest::keyClick(caixa_mensagens, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(barra.value(), 0);
        break;
    }
    }
    QCOMPARE(linhas_de(paragrafo), ao_chegar);

    const int alcance = barra.maximum();
    QCOMPARE(alcance_com_tudo_disposto(), alcance);
}

void TesteCustoDaTranscricao::so_se_pinta_onde_se_ve_a_troca_data()
{
    QTest::addColumn<int>("trocas");
    QTest::addColumn<bool>("ao_fim");
    QTest::addColumn<bool>("na_transcricao");
    QTest::addColumn<bool>("pinta");
    // Enviar pressed through assistive technology leaves the focus where it was, in the transcript being
    // read, which then shows its reading caret.
    for (const bool na_transcricao : {false, true}) {
        const char* foco = na_transcricao ? "the transcript focused" : "the entry focused";
        QTest::addRow("within the first 20 lines, %s", foco) << 2 << false << na_transcricao << true;
        QTest::addRow("past the 20 lines, the view at the top, %s", foco) << 30 << false << na_transcricao << false;
        QTest::addRow("past the 20 lines, the view at the end, %s", foco) << 30 << true << na_transcricao << true;
    }
}

void TesteCustoDaTranscricao::so_se_pinta_onde_se_ve_a_troca()
{
    QFETCH(int, trocas);
    QFETCH(bool, ao_fim);
    QFETCH(bool, na_transcricao);
    QFETCH(bool, pinta);
    trocar(linha_curta, trocas);
    QScrollBar& barra = *caixa_mensagens->verticalScrollBar();
    if (ao_fim) {
        barra.setValue(barra.maximum());
    }
    // Where the line is typed before Enviar is clicked, or the transcript, brought there from the entry as a
    // reader brings the focus, and showing its reading caret.
    entrada->setFocus();
    QApplication::processEvents();
    QWidget& foco = na_transcricao ? static_cast<QWidget&>(*caixa_mensagens) : static_cast<QWidget&>(*entrada);
    foco.setFocus();
    QApplication::processEvents();
    QVERIFY(foco.hasFocus());
    const int topo_da_troca = caixa_mensagens->cursorRect(QTextCursor(caixa_mensagens->document()->lastBlock())).top();
    const QImage vista_antes = caixa_mensagens->viewport()->grab().toImage();

    Pinturas pinturas;
    caixa_mensagens->viewport()->installEventFilter(&pinturas);
    const int antes = barra.value();
    trocar(linha_curta, 1);
    caixa_mensagens->viewport()->removeEventFilter(&pinturas);

    QCOMPARE(barra.value(), antes);
    QCOMPARE(!pinturas.pintado.isEmpty(), pinta);
    if (pinta) {
        // What lies above the new lines stays as it was painted.
        QCOMPARE(pinturas.pintado.boundingRect().top(), topo_da_troca);
    }
    // Painted whole again, the view shows above the new lines what it showed before, the reading caret too.
    const QImage vista_depois = caixa_mensagens->viewport()->grab().toImage();
    const int altura = pinta ? topo_da_troca : vista_antes.height();
    QCOMPARE(vista_depois.copy(0, 0, vista_depois.width(), altura),
             vista_antes.copy(0, 0, vista_antes.width(), altura));
}

QTEST_MAIN(TesteCustoDaTranscricao)
#include "tst_custo_da_transcricao.moc"
