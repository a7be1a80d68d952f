// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window as a screen reader meets it, through Qt's accessibility interfaces.
#include "fala_gravada.h"
#include "main.h"
#include "textos.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <memory>

namespace {

QAccessibleTextInterface& texto_da_transcricao()
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(caixa_mensagens);
    QAccessibleTextInterface* texto = interface != nullptr ? interface->textInterface() : nullptr;
    if (texto == nullptr) {
        qFatal("the message area offers no text");
    }
    return *texto;
}

// The line of the screen, counted from the transcript's first, on which a position lies.
int linha_na_tela(int posicao)
{
    const QTextBlock paragrafo = caixa_mensagens->document()->findBlock(posicao);
    return paragrafo.firstLineNumber() +
           paragrafo.layout()->lineForTextPosition(posicao - paragrafo.position()).lineNumber();
}

// The first position of each line of the screen, in order.
QList<int> inicios_de_linha()
{
    QList<int> inicios;
    for (QTextBlock paragrafo = caixa_mensagens->document()->firstBlock(); paragrafo.isValid();
         paragrafo = paragrafo.next()) {
        for (int i = 0; i < paragrafo.layout()->lineCount(); ++i) {
            inicios.append(paragrafo.position() + paragrafo.layout()->lineAt(i).textStart());
        }
    }
    return inicios;
}

// The pixels of the widget's grab, in device pixels, that the box given in the widget's coordinates covers,
// a row each, each true where it is painted in the colour of its text rather than that of its background.
// At a scale other than 1 the grab has more pixels than the widget has coordinates.
QList<QList<bool>> tinta_na_caixa(QWidget& widget, const QRect& caixa)
{
    const QImage imagem = widget.grab().toImage();
    const qreal escala = imagem.devicePixelRatio();
    // The pixels whose centres the box holds, as a fill of the box without antialiasing covers them.
    const auto em_pixels = [escala](int coordenada) { return qRound(coordenada * escala); };
    const QRect na_imagem(QPoint(em_pixels(caixa.left()), em_pixels(caixa.top())),
                          QPoint(em_pixels(caixa.right() + 1) - 1, em_pixels(caixa.bottom() + 1) - 1));
    const QColor tinta = widget.palette().color(QPalette::Text);
    const QColor fundo = widget.palette().color(QPalette::Base);
    const auto distancia = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
    };
    QList<QList<bool>> fileiras;
    for (int y = na_imagem.top(); y <= na_imagem.bottom(); ++y) {
        QList<bool>& fileira = fileiras.emplace_back();
        for (int x = na_imagem.left(); x <= na_imagem.right(); ++x) {
            const QColor cor = imagem.rect().contains(x, y) ? imagem.pixelColor(x, y) : fundo;
            fileira.append(distancia(cor, tinta) < distancia(cor, fundo));
        }
    }
    return fileiras;
}

// How many of the box's device pixels are painted in the colour of the widget's text.
int pixels_de_tinta(QWidget& widget, const QRect& caixa)
{
    int pixels = 0;
    for (const QList<bool>& fileira : tinta_na_caixa(widget, caixa)) {
        pixels += int(fileira.count(true));
    }
    return pixels;
}

// How much of the box's height, in the widget's coordinates, has something painted in the colour of its
// text on each row.
qreal altura_de_tinta(QWidget& widget, const QRect& caixa)
{
    const QList<QList<bool>> fileiras = tinta_na_caixa(widget, caixa);
    const qsizetype pintadas = std::count_if(fileiras.cbegin(), fileiras.cend(),
                                             [](const QList<bool>& fileira) { return fileira.contains(true); });
    return qreal(pintadas) * caixa.height() / qreal(qMax<qsizetype>(1, fileiras.size()));
}

// What is wrong with the box at a caret that stands on no character, or nothing: it must be the caret as
// the widget paints it, as wide, on the caret's row at the caret's place, and right after the character
// before it (or on the row below it, after a line break). `caret` is the widget's own rectangle around
// the caret, on the screen; `anterior` the box of the character before it; `pintura` the widget the text is painted
// on.
QString defeito_da_caixa_do_cursor(const QRect& caixa, const QRect& caret, const QRect& anterior, int largura,
                                   QWidget& pintura)
{
    const auto descrever = [&](const QString& defeito) {
        QString texto;
        QDebug(&texto) << defeito << "box" << caixa << "caret" << caret << "character before" << anterior;
        return texto;
    };
    if (caixa.isEmpty()) {
        return descrever(QStringLiteral("empty"));
    }
    if (caixa.width() != largura) {
        return descrever(QStringLiteral("not as wide as the caret, %1 pixels").arg(largura));
    }
    if (caixa.top() != caret.top() || caixa.left() < caret.left() || caixa.right() > caret.right()) {
        return descrever(QStringLiteral("not where the caret is"));
    }
    if (!anterior.isEmpty()) {
        const bool ao_lado = caixa.top() == anterior.top() && qAbs(caixa.left() - (anterior.right() + 1)) <= 1;
        const bool abaixo = qAbs(caixa.top() - (anterior.bottom() + 1)) <= 1;
        if (!ao_lado && !abaixo) {
            return descrever(QStringLiteral("neither right after the last character nor on the row below it"));
        }
    }
    // The caret is painted in the box, down most of its height, and nothing is painted right after it.
    const QRect na_pintura(pintura.mapFromGlobal(caixa.topLeft()), caixa.size());
    if (altura_de_tinta(pintura, na_pintura) < caixa.height() - 4) {
        return descrever(QStringLiteral("no caret painted in it"));
    }
    if (pixels_de_tinta(pintura, na_pintura.translated(largura + 1, 0)) != 0) {
        return descrever(QStringLiteral("something painted right after it"));
    }
    return {};
}

}  // namespace

class TesteAcessibilidade : public QObject {
    Q_OBJECT

    QTemporaryDir pasta;
    QString registro;

private slots:
    void initTestCase()
    {
        QVERIFY(pasta.isValid());
        registro = pasta.filePath(QStringLiteral("fala.log"));
        instalar_gravador(pasta.path(), registro);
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

    void cada_controle_tem_nome_e_papel_data();
    void cada_controle_tem_nome_e_papel();
    void a_transcricao_se_le_inteira();
    void o_botao_se_aperta_pela_acessibilidade();
    void o_cursor_de_leitura_anda_com_as_teclas_data();
    void o_cursor_de_leitura_anda_com_as_teclas();
    void cada_linha_na_sua_fileira();
    void a_linha_seguinte_e_a_anterior_data();
    void a_linha_seguinte_e_a_anterior();
    void frase_a_frase();
    void cada_caractere_onde_se_pinta_data();
    void cada_caractere_onde_se_pinta();
    void o_cursor_onde_nao_ha_caractere_tem_caixa_data();
    void o_cursor_onde_nao_ha_caractere_tem_caixa();
    void so_o_fim_tem_caixa_sem_caractere_data();
    void so_o_fim_tem_caixa_sem_caractere();
};

void TesteAcessibilidade::cada_controle_tem_nome_e_papel_data()
{
    QTest::addColumn<QAccessible::Role>("papel");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("somente_leitura");

    // Each row's name says which control of the window it checks.
    QTest::newRow("window") << QAccessible::Window << QStringLiteral("Quorvel AI - Kestrune") << false;
    QTest::newRow("message area") << QAccessible::EditableText << QStringLiteral("Conversation") << true;
    QTest::newRow("entry field") << QAccessible::EditableText << QStringLiteral("Message to Ombrelix") << false;
    QTest::newRow("button") << QAccessible::Button << QStringLiteral("Enviar") << false;
}

void TesteAcessibilidade::cada_controle_tem_nome_e_papel()
{
    QFETCH(QAccessible::Role, papel);
    QFETCH(QString, nome);
    QFETCH(bool, somente_leitura);

    const QHash<QByteArray, QWidget*> controles = {
        {"window", janela}, {"message area", caixa_mensagens}, {"entry field", entrada}, {"button", botao_processar}};
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(controles.value(QTest::currentDataTag()));
    if (interface == nullptr) {
        QFAIL("the control has no accessible interface");
    }
    QCOMPARE(interface->role(), papel);
    QCOMPARE(interface->text(QAccessible::Name), nome);
    QCOMPARE(bool(interface->state().readOnly), somente_leitura);
    QVERIFY(!interface->state().invisible);
}

void TesteAcessibilidade::a_transcricao_se_le_inteira()
{
    exibir_mensagem(QStringLiteral("Voc\u00EA: hi"));
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(caixa_mensagens);
    QAccessibleTextInterface* texto = interface != nullptr ? interface->textInterface() : nullptr;
    if (texto == nullptr) {
        QFAIL("the message area offers no text");
    }
    QCOMPARE(texto->text(0, texto->characterCount()), textos::saudacao + QStringLiteral("Voc\u00EA: hi\n"));
}

void TesteAcessibilidade::o_botao_se_aperta_pela_acessibilidade()
{
    entrada->setText(QStringLiteral("hi"));
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(botao_processar);
    QAccessibleActionInterface* acoes = interface != nullptr ? interface->actionInterface() : nullptr;
    if (acoes == nullptr) {
        QFAIL("the button offers no actions");
    }
    QVERIFY(acoes->actionNames().contains(QAccessibleActionInterface::pressAction()));
    acoes->doAction(QAccessibleActionInterface::pressAction());

    // The press is the button's own animated click, which lands a moment later.
    QTRY_COMPARE(chamadas_gravadas(registro).size(), 1);
    QCOMPARE(caixa_mensagens->toPlainText(),
             textos::saudacao + textos::troca(QStringLiteral("hi"), textos::resposta_oi));
}

void TesteAcessibilidade::o_cursor_de_leitura_anda_com_as_teclas_data()
{
    QTest::addColumn<QKeySequence>("teclas");
    QTest::addColumn<int>("linha");      // counted from the first line, or from the end when negative
    QTest::addColumn<bool>("ao_menos");  // a page is as many lines as are in view, or more

    QTest::newRow("down") << QKeySequence(Qt::Key_Down) << 1 << false;
    QTest::newRow("down, down") << QKeySequence(Qt::Key_Down, Qt::Key_Down) << 2 << false;
    QTest::newRow("down, up") << QKeySequence(Qt::Key_Down, Qt::Key_Up) << 0 << false;
    QTest::newRow("end") << QKeySequence(Qt::Key_End) << 0 << false;
    QTest::newRow("down, end") << QKeySequence(Qt::Key_Down, Qt::Key_End) << 1 << false;
    QTest::newRow("ctrl+end") << QKeySequence(Qt::CTRL | Qt::Key_End) << -1 << false;
    QTest::newRow("ctrl+end, up") << QKeySequence(Qt::CTRL | Qt::Key_End, QKeyCombination(Qt::Key_Up)) << -2 << false;
    QTest::newRow("ctrl+end, ctrl+home") << QKeySequence(Qt::CTRL | Qt::Key_End, Qt::CTRL | Qt::Key_Home) << 0 << false;
    QTest::newRow("page down") << QKeySequence(Qt::Key_PageDown) << 20 << true;
    QTest::newRow("page down, page up") << QKeySequence(Qt::Key_PageDown, Qt::Key_PageUp) << 0 << false;
}

// In the message area a reading caret moves with the keys, the view follows it, and each move is told to
// screen readers, which then read the line the caret has reached.
void TesteAcessibilidade::o_cursor_de_leitura_anda_com_as_teclas()
{
    QFETCH(QKeySequence, teclas);
    QFETCH(int, linha);
    QFETCH(bool, ao_menos);

    for (int i = 1; i <= 60; ++i) {
        exibir_mensagem(QStringLiteral("line %1").arg(i));
    }
    caixa_mensagens->setFocus();
    // Qt tells assistive technology of each caret move where the view emits this signal.
    const QSignalSpy cursor_movido(caixa_mensagens, &QPlainTextEdit::cursorPositionChanged);
    QTest::keySequence(caixa_mensagens, teclas);

    QAccessibleTextInterface& texto = texto_da_transcricao();
    const int cursor = texto.cursorPosition();
    const int total = caixa_mensagens->document()->lineCount();
    const int esperada = linha >= 0 ? linha : total + linha;
    if (ao_menos) {
        QVERIFY2(linha_na_tela(cursor) >= esperada, qPrintable(QString::number(linha_na_tela(cursor))));
    } else {
        QCOMPARE(linha_na_tela(cursor), esperada);
    }
    QCOMPARE(cursor_movido.size(), teclas.count());
    int inicio = -1;
    int fim = -1;
    texto.textAtOffset(cursor, QAccessible::LineBoundary, &inicio, &fim);
    QCOMPARE(inicio, inicios_de_linha().at(linha_na_tela(cursor)));
    // The caret's line is in view.
    const int topo = caixa_mensagens->verticalScrollBar()->value();
    QVERIFY(topo <= linha_na_tela(cursor) && linha_na_tela(cursor) < topo + 20);
    QCOMPARE(caixa_mensagens->toPlainText().size(), texto.characterCount());
}

// A screen reader's review of the screen finds each line's first character on the row where the line is
// painted, one row below the other, and finds the character again from its place.
void TesteAcessibilidade::cada_linha_na_sua_fileira()
{
    exibir_mensagem(QStringLiteral("Voc\u00EA: hi"));
    exibir_mensagem(QStringLiteral("Ombrelix: ") + textos::resposta_padrao);
    QAccessibleTextInterface& texto = texto_da_transcricao();
    const QList<int> inicios = inicios_de_linha();
    QVERIFY(inicios.size() > 6);  // the greeting and the reply take more than one line each

    const QPoint canto = caixa_mensagens->viewport()->mapToGlobal(QPoint(0, 0));
    const int margem = qRound(caixa_mensagens->document()->documentMargin());
    const int altura = QFontMetrics(caixa_mensagens->font()).lineSpacing();
    // The last line is the empty one after the last line break, with no character on it.
    for (int i = 0; i < inicios.size() - 1; ++i) {
        const QRect caractere = texto.characterRect(inicios[i]);
        const int fileira = canto.y() + margem + i * altura;
        if (qAbs(caractere.top() - fileira) > 1 || qAbs(caractere.left() - (canto.x() + margem)) > 1) {
            QFAIL(qPrintable(QStringLiteral("line %1 starts at (%2, %3), not at the start of row (%4, %5)")
                                 .arg(i)
                                 .arg(caractere.left())
                                 .arg(caractere.top())
                                 .arg(canto.x() + margem)
                                 .arg(fileira)));
        }
        if (caractere.width() > 0) {
            QCOMPARE(texto.offsetAtPoint(caractere.center()), inicios[i]);
        }
    }
}

void TesteAcessibilidade::a_linha_seguinte_e_a_anterior_data()
{
    QTest::addColumn<int>("linha");   // the screen line, counted from the first
    QTest::addColumn<int>("desvio");  // from the line's first character, or from past its last when negative

    // The greeting wraps once; its second line ends its paragraph, and an empty line follows.
    QTest::newRow("start of a wrapped line") << 0 << 0;
    QTest::newRow("inside a wrapped line") << 0 << 5;
    QTest::newRow("end of a wrapped line, on its blank") << 0 << -1;
    QTest::newRow("end of a wrapped line, before its blank") << 0 << -2;
    QTest::newRow("start of a paragraph's last line") << 1 << 0;
    QTest::newRow("end of a paragraph") << 1 << -1;
    QTest::newRow("on the line break after a paragraph") << 1 << 0x7fff;
    QTest::newRow("an empty line between paragraphs") << 2 << 0;
    QTest::newRow("the reply's wrapped line") << 4 << -1;
}

// What a screen reader reads next and before, line by line, is the line below and the line above on the
// screen, never the same line again.
void TesteAcessibilidade::a_linha_seguinte_e_a_anterior()
{
    QFETCH(int, linha);
    QFETCH(int, desvio);

    exibir_mensagem(QStringLiteral("Voc\u00EA: hi"));
    exibir_mensagem(QStringLiteral("Ombrelix: ") + textos::resposta_padrao);
    QAccessibleTextInterface& texto = texto_da_transcricao();
    const QList<int> inicios = inicios_de_linha();
    QVERIFY(linha + 1 < inicios.size());
    QVERIFY2(inicios[1] - inicios[0] > 2, "the greeting does not wrap");

    // The line's own end: the next line's start, or its paragraph's line break.
    const QTextBlock paragrafo = caixa_mensagens->document()->findBlock(inicios[linha]);
    const QTextLine linha_da_tela = paragrafo.layout()->lineForTextPosition(inicios[linha] - paragrafo.position());
    const int fim_da_linha = paragrafo.position() + linha_da_tela.textStart() + linha_da_tela.textLength();
    const int posicao = desvio == 0x7fff ? fim_da_linha : desvio >= 0 ? inicios[linha] + desvio : fim_da_linha + desvio;
    QCOMPARE(linha_na_tela(posicao), linha);

    int inicio = -1;
    int fim = -1;
    // The line itself runs up to the next line's start: the next line is looked for at its end.
    texto.textAtOffset(posicao, QAccessible::LineBoundary, &inicio, &fim);
    QCOMPARE(inicio, inicios[linha]);
    QCOMPARE(fim, inicios[linha + 1]);
    const QString seguinte = texto.textAfterOffset(posicao, QAccessible::LineBoundary, &inicio, &fim);
    QCOMPARE(inicio, inicios[linha + 1]);
    QCOMPARE(seguinte, texto.text(inicio, fim));
    QCOMPARE(fim, linha + 2 < inicios.size() ? inicios[linha + 2] : texto.characterCount());

    texto.textBeforeOffset(posicao, QAccessible::LineBoundary, &inicio, &fim);
    QCOMPARE(inicio, linha == 0 ? 0 : inicios[linha - 1]);
    QCOMPARE(fim, linha == 0 ? 0 : inicios[linha]);
}

// Read sentence by sentence, the transcript gives each sentence once, with the blanks and line breaks after it,
// so that no sentence is only blanks, on which a reading aloud would stop.
void TesteAcessibilidade::frase_a_frase()
{
    exibir_mensagem(QStringLiteral("Voc\u00EA: hi"));
    QAccessibleTextInterface& texto = texto_da_transcricao();
    QStringList frases;
    int inicio = -1;
    int fim = -1;
    for (int posicao = 0; posicao < texto.characterCount(); posicao = fim) {
        frases.append(texto.textAtOffset(posicao, QAccessible::SentenceBoundary, &inicio, &fim));
        QCOMPARE(inicio, posicao);
        QVERIFY2(!frases.last().trimmed().isEmpty(), qPrintable(frases.join(u'|')));
        const int final = fim;
        texto.textAfterOffset(posicao, QAccessible::SentenceBoundary, &inicio, &fim);
        QCOMPARE(inicio, final < texto.characterCount() ? final : texto.characterCount());
        fim = final;
    }
    QCOMPARE(frases.join(QString()), texto.text(0, texto.characterCount()));
    QVERIFY2(frases.size() >= 3, qPrintable(frases.join(u'|')));
}

void TesteAcessibilidade::cada_caractere_onde_se_pinta_data()
{
    QTest::addColumn<QString>("mensagem");

    QTest::newRow("left to right") << QStringLiteral("Voc\u00EA: tell me more");
    QTest::newRow("right to left") << QStringLiteral(
        "Voc\u00EA: \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD "
        "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645");
    QTest::newRow("tabs and emoji") << QStringLiteral("Voc\u00EA: a\tb\tc \U0001F600\U0001F600 x");
    QTest::newRow("a wrapped line") << QStringLiteral("Ombrelix: ") + textos::resposta_padrao;
}

// A magnifier or a review of the screen finds each character's box where its glyphs are painted, from one
// edge of its grapheme to the other, and finds the character again from the middle of its box.
void TesteAcessibilidade::cada_caractere_onde_se_pinta()
{
    QFETCH(QString, mensagem);

    exibir_mensagem(mensagem);
    QAccessibleTextInterface& texto = texto_da_transcricao();
    const int inicio = caixa_mensagens->document()->lastBlock().previous().position();
    QTextBoundaryFinder grafemas(QTextBoundaryFinder::Grapheme, mensagem);
    QList<QRect> caixas;
    for (int i = 0; i < mensagem.size(); ++i) {
        grafemas.setPosition(i);
        const int primeiro = inicio + (grafemas.isAtBoundary() ? i : int(grafemas.toPreviousBoundary()));
        const QRect caractere = texto.characterRect(inicio + i);
        QCOMPARE(caractere, texto.characterRect(primeiro));
        if (primeiro != inicio + i) {
            continue;
        }
        // The blank at which a line wraps is not painted: its box is the line's end.
        if (mensagem.at(i).isSpace() && caractere.width() <= 1) {
            continue;
        }
        QVERIFY2(caractere.width() > 1, qPrintable(QString::number(i)));
        QCOMPARE(texto.offsetAtPoint(caractere.center()), primeiro);
        for (const QRect& outra : caixas) {
            const QRect comum = caractere.intersected(outra);
            QVERIFY2(comum.width() <= 1 || comum.height() <= 1,
                     qPrintable(QStringLiteral("the box of %1 overlaps another").arg(i)));
        }
        caixas.append(caractere);
    }
}

void TesteAcessibilidade::o_cursor_onde_nao_ha_caractere_tem_caixa_data()
{
    QTest::addColumn<QByteArray>("controle");  // "message area", "entry field", or a line edit of Qt's own
    QTest::addColumn<QString>("texto");        // the message shown, or the text typed
    QTest::addColumn<QKeySequence>("teclas");  // that take the message area's caret there
    QTest::addColumn<bool>("com_caixa");

    const QKeySequence ao_fim(Qt::CTRL | Qt::Key_End);
    QTest::newRow("message area at its end") << QByteArray("message area") << QString() << ao_fim << true;
    QTest::newRow("message area after a wrapped last line")
        << QByteArray("message area") << QStringLiteral("Ombrelix: ") + textos::resposta_padrao << ao_fim << true;
    // The greeting takes two lines, and an empty one follows.
    QTest::newRow("message area on an empty line between paragraphs")
        << QByteArray("message area") << QStringLiteral("Ombrelix: hi") << QKeySequence(Qt::Key_Down, Qt::Key_Down)
        << true;
    QTest::newRow("entry field empty") << QByteArray("entry field") << QString() << QKeySequence() << true;
    QTest::newRow("entry field with text, caret at the end")
        << QByteArray("entry field") << QStringLiteral("tell me more") << QKeySequence() << true;
    QTest::newRow("entry field scrolled, caret at the end")
        << QByteArray("entry field") << QStringLiteral("tell me more ").repeated(8) << QKeySequence() << true;
    // Qt's own line edit gives no box there: the check tells it.
    QTest::newRow("line edit of Qt's own, caret at the end")
        << QByteArray("line edit") << QStringLiteral("tell me more") << QKeySequence() << false;
}

// A magnifier follows the caret by the box of the character at it; where the caret stands on no character,
// at the end of the text, where a person types, or on an empty line, that box is the caret itself, as the
// widget paints it.
void TesteAcessibilidade::o_cursor_onde_nao_ha_caractere_tem_caixa()
{
    QFETCH(QByteArray, controle);
    QFETCH(QString, texto);
    QFETCH(QKeySequence, teclas);
    QFETCH(bool, com_caixa);

    // An unblinking caret, painted whenever the widget is grabbed.
    const int piscar = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    const auto devolver = qScopeGuard([piscar] { QApplication::setCursorFlashTime(piscar); });
    std::unique_ptr<QLineEdit> de_qt;
    QWidget* widget = nullptr;
    QWidget* pintura = nullptr;
    QRect caret;
    int largura = 0;
    if (controle == "message area") {
        if (!texto.isEmpty()) {
            exibir_mensagem(texto);
        }
        caixa_mensagens->setFocus();
        QTest::keySequence(caixa_mensagens, teclas);
        widget = caixa_mensagens;
        pintura = caixa_mensagens->viewport();
        caret =
            QRect(pintura->mapToGlobal(caixa_mensagens->cursorRect().topLeft()), caixa_mensagens->cursorRect().size());
        largura = caixa_mensagens->cursorWidth();
    } else {
        QLineEdit* campo = entrada;
        if (controle == "line edit") {
            de_qt = std::make_unique<QLineEdit>();
            de_qt->show();
            QVERIFY(QTest::qWaitForWindowExposed(de_qt.get()));
            campo = de_qt.get();
        }
        campo->activateWindow();
        campo->setFocus();
        QTest::keyClicks(campo, texto);
        QCOMPARE(campo->cursorPosition(), texto.size());
        // The field scrolls its text to the caret as it paints, which it does before anyone reads it.
        campo->repaint();
        widget = pintura = campo;
        const QRect retangulo = campo->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        caret = QRect(campo->mapToGlobal(retangulo.topLeft()), retangulo.size());
        QStyleOptionFrame opcao;
        opcao.initFrom(campo);
        largura = campo->style()->pixelMetric(QStyle::PM_TextCursorWidth, &opcao, campo);
    }

    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
    QAccessibleTextInterface* leitura = interface != nullptr ? interface->textInterface() : nullptr;
    if (leitura == nullptr) {
        QFAIL("the control offers no text");
    }
    const int posicao = leitura->cursorPosition();
    const QRect anterior = posicao > 0 ? leitura->characterRect(posicao - 1) : QRect();
    const QString defeito =
        defeito_da_caixa_do_cursor(leitura->characterRect(posicao), caret, anterior, largura, *pintura);
    if (com_caixa) {
        QVERIFY2(defeito.isEmpty(), qPrintable(defeito));
    } else {
        QVERIFY2(!defeito.isEmpty(), "Qt's own line edit has a box past its last character");
    }
}

void TesteAcessibilidade::so_o_fim_tem_caixa_sem_caractere_data()
{
    QTest::addColumn<QByteArray>("controle");
    QTest::addColumn<int>("posicao");  // counted from the start, or from past the last character when negative

    QTest::newRow("entry field, a character in the middle") << QByteArray("entry field") << 3;
    QTest::newRow("entry field, its last character") << QByteArray("entry field") << -2;
    QTest::newRow("entry field, beyond the end") << QByteArray("entry field") << 0;
    QTest::newRow("entry field, before the start") << QByteArray("entry field") << -0x7fff;
    QTest::newRow("message area, beyond the end") << QByteArray("message area") << 0;
    QTest::newRow("message area, before the start") << QByteArray("message area") << -0x7fff;
}

// Before the end, a character's box is where its glyphs are painted, from the caret's place before it to
// the caret's place after it, on the caret's row; past the end and before the start there is no box.
void TesteAcessibilidade::so_o_fim_tem_caixa_sem_caractere()
{
    QFETCH(QByteArray, controle);
    QFETCH(int, posicao);

    const QString texto = QStringLiteral("tell me more");
    QWidget* widget = caixa_mensagens;
    QWidget* pintura = caixa_mensagens->viewport();
    if (controle == "entry field") {
        entrada->setFocus();
        QTest::keyClicks(entrada, texto);
        widget = pintura = entrada;
    }
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
    QAccessibleTextInterface* leitura = interface != nullptr ? interface->textInterface() : nullptr;
    if (leitura == nullptr) {
        QFAIL("the control offers no text");
    }
    const int fim = leitura->characterCount();
    if (posicao == 0 || posicao == -0x7fff) {
        QCOMPARE(leitura->characterRect(posicao == 0 ? fim + 1 : -1), QRect());
        return;
    }
    const int caractere = posicao > 0 ? posicao : fim + 1 + posicao;
    const QRect caixa = leitura->characterRect(caractere);
    QVERIFY(caixa.width() > 1 && caixa.height() > 1);
    QVERIFY(pixels_de_tinta(*pintura, QRect(pintura->mapFromGlobal(caixa.topLeft()), caixa.size())) > 0);
    QCOMPARE(leitura->offsetAtPoint(caixa.center()), caractere);
    // The caret before the character stands at the box's left edge, on its row.
    leitura->setCursorPosition(caractere);
    QRect caret = entrada->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    caret.moveTopLeft(entrada->mapToGlobal(caret.topLeft()));
    QString caixas;
    QDebug(&caixas) << "box" << caixa << "caret" << caret;
    QVERIFY2(caret.left() <= caixa.left() && caixa.left() <= caret.right() && caret.top() == caixa.top(),
             qPrintable(caixas));
    // The next box starts where this one ends.
    QCOMPARE(leitura->characterRect(caractere + 1).left(), caixa.right() + 1);
}

QTEST_MAIN(TesteAcessibilidade)
#include "tst_acessibilidade.moc"
