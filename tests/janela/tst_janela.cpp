// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window as a person uses it: typing, clicking "Enviar", reading the transcript, hearing replies.
#include "fala_gravada.h"
#include "limite_da_entrada.h"
#include "main.h"
#include "textos.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>
#include <QWindow>

#include <qpa/qplatformnativeinterface.h>

#include <sys/wait.h>

#include <cerrno>

namespace {

using textos::resposta_como_vai;
using textos::resposta_oi;
using textos::resposta_padrao;
using textos::saudacao;
using textos::troca;

QString transcricao()
{
    return caixa_mensagens->toPlainText();
}

void digitar(const QString& texto)
{
    entrada->setFocus();
    QTest::keyClicks(entrada, texto);
}

void clicar_enviar()
{
    QTest::mouseClick(botao_processar, Qt::LeftButton);
}

// True when this process has no child at all, zombies included.
bool sem_processos_filhos()
{
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

}  // namespace

class TesteJanela : public QObject {
    Q_OBJECT

    QTemporaryDir pasta;
    QString registro;
    QByteArray caminho_original;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void abre_com_a_saudacao();
    void cada_clique_acrescenta_uma_troca_data();
    void cada_clique_acrescenta_uma_troca();
    void trocas_seguidas_sem_linha_vazia();
    void enter_nao_envia();
    void transcricao_nao_se_edita_data();
    void transcricao_nao_se_edita();
    void nenhuma_outra_via_muda_a_transcricao_data();
    void nenhuma_outra_via_muda_a_transcricao();
    void selecionar_e_copiar_pelo_teclado();
    void vista_nao_rola_sozinha();
    void ctrl_e_roda_nao_mudam_a_letra();
    void linha_longa_chega_inteira();
    void colar_alem_do_limite_corta_e_diz_data();
    void colar_alem_do_limite_corta_e_diz();
    void nenhuma_linha_passa_da_margem_data();
    void nenhuma_linha_passa_da_margem();
    void quebra_nas_palavras_como_o_qt_data();
    void quebra_nas_palavras_como_o_qt();
    void tamanhos_em_caracteres_seguem_a_fonte();
    void vinte_linhas_cabem_em_qualquer_letra_data();
    void vinte_linhas_cabem_em_qualquer_letra();
    void linhas_dispostas_antes_de_aparecer();
    void sem_metodo_de_entrada_na_transcricao();
    void janela_maior_nao_muda_os_controles();
    void fechar_termina_com_estado_zero();
    void destruir_com_o_menu_da_entrada_aberto();

    void fala_a_resposta_e_espera();
    void estado_de_falha_nao_muda_nada_data();
    void estado_de_falha_nao_muda_nada();
    void sem_comando_de_fala_a_janela_continua_data();
    void sem_comando_de_fala_a_janela_continua();

    void cabe_em_cada_tela_data();
    void cabe_em_cada_tela();
    void segue_a_tela_que_muda_de_tamanho();
};

void TesteJanela::initTestCase()
{
    QVERIFY(pasta.isValid());
    registro = pasta.filePath(QStringLiteral("fala.log"));
    instalar_gravador(pasta.path(), registro);
    caminho_original = qgetenv("PATH");
}

void TesteJanela::init()
{
    QFile::remove(registro);
    qputenv("PATH", caminho_original);
    for (const char* variavel : {"OMBRELIX_DURACAO_FALA", "OMBRELIX_ESTADO_FALA", "OMBRELIX_SINAL_FALA"}) {
        qunsetenv(variavel);
    }
    construir_janela();
    janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(janela));
}

void TesteJanela::cleanup()
{
    delete janela;
    janela = nullptr;
}

void TesteJanela::abre_com_a_saudacao()
{
    QCOMPARE(janela->windowTitle(), QStringLiteral("Quorvel AI - Kestrune"));
    QCOMPARE(botao_processar->text(), QStringLiteral("Enviar"));
    QCOMPARE(transcricao(), saudacao);
    QVERIFY(entrada->text().isEmpty());
    QVERIFY(caixa_mensagens->isReadOnly());
    QVERIFY(chamadas_gravadas(registro).isEmpty());
}

void TesteJanela::cada_clique_acrescenta_uma_troca_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("linha_usuario");
    QTest::addColumn<QString>("resposta");

    QTest::newRow("nothing typed") << QString() << QString() << resposta_padrao;
    QTest::newRow("blanks only") << QStringLiteral("    ") << QString() << resposta_padrao;
    QTest::newRow("hi between blanks") << QStringLiteral("  Hi ") << QStringLiteral("Hi") << resposta_oi;
    QTest::newRow("HI keeps its case") << QStringLiteral("HI") << QStringLiteral("HI") << resposta_oi;
    QTest::newRow("hi!") << QStringLiteral("hi!") << QStringLiteral("hi!") << resposta_padrao;
    QTest::newRow("how are you") << QStringLiteral("how are you?") << QStringLiteral("how are you?")
                                 << resposta_como_vai;
    QTest::newRow("quotes and apostrophes")
        << QStringLiteral("\"Hey\" it's me!") << QStringLiteral("\"Hey\" it's me!") << resposta_padrao;
}

void TesteJanela::cada_clique_acrescenta_uma_troca()
{
    QFETCH(QString, digitado);
    QFETCH(QString, linha_usuario);
    QFETCH(QString, resposta);

    digitar(digitado);
    clicar_enviar();

    QCOMPARE(transcricao(), saudacao + troca(linha_usuario, resposta));
    QCOMPARE(entrada->text(), digitado);
    const QList<ChamadaFala> chamadas = chamadas_gravadas(registro);
    QCOMPARE(chamadas.size(), 1);
    QCOMPARE(chamadas[0].argumentos, (QStringList{QStringLiteral("-v"), QStringLiteral("Zarvox"), resposta}));
}

void TesteJanela::trocas_seguidas_sem_linha_vazia()
{
    digitar(QStringLiteral(" hi"));
    clicar_enviar();
    clicar_enviar();
    entrada->clear();
    digitar(QStringLiteral("How are you?"));
    clicar_enviar();

    QCOMPARE(transcricao(), saudacao + troca(QStringLiteral("hi"), resposta_oi) +
                                troca(QStringLiteral("hi"), resposta_oi) +
                                troca(QStringLiteral("How are you?"), resposta_como_vai));
    QCOMPARE(chamadas_gravadas(registro).size(), 3);
}

void TesteJanela::enter_nao_envia()
{
    digitar(QStringLiteral("hi"));
    QTest::keyClick(entrada, Qt::Key_Return);
    QTest::keyClick(entrada, Qt::Key_Enter);

    QCOMPARE(transcricao(), saudacao);
    QCOMPARE(entrada->text(), QStringLiteral("hi"));
    QVERIFY(chamadas_gravadas(registro).isEmpty());
}

void TesteJanela::transcricao_nao_se_edita_data()
{
    QTest::addColumn<QKeySequence>("tecla");
    QTest::addColumn<QString>("texto");

    QTest::newRow("typing") << QKeySequence() << QStringLiteral("hello");
    QTest::newRow("paste") << QKeySequence(QKeySequence::Paste) << QString();
    QTest::newRow("shift+insert") << QKeySequence(Qt::SHIFT | Qt::Key_Insert) << QString();
    QTest::newRow("cut all") << QKeySequence(QKeySequence::Cut) << QString();
    QTest::newRow("backspace") << QKeySequence(Qt::Key_Backspace) << QString();
    QTest::newRow("delete") << QKeySequence(Qt::Key_Delete) << QString();
    QTest::newRow("return") << QKeySequence(Qt::Key_Return) << QString();
    QTest::newRow("undo") << QKeySequence(QKeySequence::Undo) << QString();
}

void TesteJanela::transcricao_nao_se_edita()
{
    QFETCH(QKeySequence, tecla);
    QFETCH(QString, texto);

    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    caixa_mensagens->setFocus();
    QTest::mouseClick(caixa_mensagens->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    caixa_mensagens->selectAll();
    QTest::keyClicks(caixa_mensagens, texto);
    if (!tecla.isEmpty()) {
        QTest::keySequence(caixa_mensagens, tecla);
    }

    QCOMPARE(transcricao(), saudacao);
}

namespace {

// The ways in besides the keys: drag and drop, input methods, and assistive technology, which screen readers
// and automation tools use to edit text.
enum class Via {
    soltar_texto,
    metodo_de_entrada,
    pre_edicao_sobre_selecao,
    acessivel_inserir,
    acessivel_apagar,
    acessivel_substituir,
    acessivel_definir_texto,
};

}  // namespace

void TesteJanela::nenhuma_outra_via_muda_a_transcricao_data()
{
    QTest::addColumn<Via>("via");

    QTest::newRow("text dropped on it") << Via::soltar_texto;
    QTest::newRow("input method commits") << Via::metodo_de_entrada;
    QTest::newRow("input method composes over a selection") << Via::pre_edicao_sobre_selecao;
    QTest::newRow("accessible insert") << Via::acessivel_inserir;
    QTest::newRow("accessible delete") << Via::acessivel_apagar;
    QTest::newRow("accessible replace") << Via::acessivel_substituir;
    QTest::newRow("accessible set text") << Via::acessivel_definir_texto;
}

void TesteJanela::nenhuma_outra_via_muda_a_transcricao()
{
    QFETCH(Via, via);

    caixa_mensagens->setFocus();
    caixa_mensagens->selectAll();
    QWidget* vista = caixa_mensagens->viewport();
    QAccessibleInterface* acessivel = QAccessible::queryAccessibleInterface(caixa_mensagens);
    QVERIFY(acessivel != nullptr);
    // The screen reader's way to edit text; a message area that offers none cannot be edited through it.
    QAccessibleEditableTextInterface* edicao = acessivel->editableTextInterface();
    switch (via) {
    case Via::soltar_texto: {
        QMimeData dados;
        dados.setText(QStringLiteral("dropped"));
        const QPoint ponto(10, 10);
        QDragEnterEvent entrar(ponto, Qt::CopyAction, &dados, Qt::LeftButton, {});
        QCoreApplication::sendEvent(vista, &entrar);
        QDragMoveEvent mover(ponto, Qt::CopyAction, &dados, Qt::LeftButton, {});
        QCoreApplication::sendEvent(vista, &mover);
        QDropEvent soltar(QPointF(ponto), Qt::CopyAction, &dados, Qt::LeftButton, {});
        QCoreApplication::sendEvent(vista, &soltar);
        break;
    }
    case Via::metodo_de_entrada: {
        QInputMethodEvent evento;
        evento.setCommitString(QStringLiteral("committed"));
        QCoreApplication::sendEvent(caixa_mensagens, &evento);
        break;
    }
    case Via::pre_edicao_sobre_selecao: {
        QInputMethodEvent evento(QStringLiteral("composing"), {});
        QCoreApplication::sendEvent(caixa_mensagens, &evento);
        break;
    }
    case Via::acessivel_inserir:
        if (edicao != nullptr) {
            edicao->insertText(0, QStringLiteral("inserted"));
        }
        break;
    case Via::acessivel_apagar:
        if (edicao != nullptr) {
            edicao->deleteText(0, 5);
        }
        break;
    case Via::acessivel_substituir:
        if (edicao != nullptr) {
            edicao->replaceText(0, 5, QStringLiteral("replaced"));
        }
        break;
    case Via::acessivel_definir_texto:
        acessivel->setText(QAccessible::Value, QStringLiteral("set"));
        break;
    }

    QCOMPARE(transcricao(), saudacao);
    // Reading stays possible along every way: the selection is still there, and so is the text.
    QCOMPARE(caixa_mensagens->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'), saudacao);
    QCOMPARE(acessivel->textInterface()->text(0, acessivel->textInterface()->characterCount()), saudacao);
}

void TesteJanela::selecionar_e_copiar_pelo_teclado()
{
    exibir_mensagem(QStringLiteral("Voc\u00EA: hi"));
    caixa_mensagens->setFocus();
    QTest::keySequence(caixa_mensagens, QKeySequence::MoveToEndOfDocument);
    QTest::keyClick(caixa_mensagens, Qt::Key_Up);
    QTest::keySequence(caixa_mensagens, QKeySequence::SelectEndOfLine);
    QTest::keySequence(caixa_mensagens, QKeySequence::Copy);

    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Voc\u00EA: hi"));
    QCOMPARE(transcricao(), saudacao + QStringLiteral("Voc\u00EA: hi\n"));
}

void TesteJanela::vista_nao_rola_sozinha()
{
    QScrollBar* barra = caixa_mensagens->verticalScrollBar();
    digitar(QStringLiteral("hi"));
    for (int i = 0; i < 12; ++i) {
        clicar_enviar();
    }
    QVERIFY2(barra->maximum() > 0, "the transcript should be longer than the view");
    QCOMPARE(barra->value(), 0);

    // Neither does it follow new lines when the person has gone to the end.
    caixa_mensagens->moveCursor(QTextCursor::End);
    const int no_fim = barra->value();
    QVERIFY(no_fim > 0);
    for (int i = 0; i < 5; ++i) {
        clicar_enviar();
    }
    QCOMPARE(barra->value(), no_fim);
    QVERIFY(barra->maximum() > no_fim);
}

// Ctrl+wheel would zoom the font the message area is measured in, lay the whole transcript out again and
// move the view at the next click; the wheel alone scrolls, as it always has.
void TesteJanela::ctrl_e_roda_nao_mudam_a_letra()
{
    for (int i = 1; i <= 30; ++i) {
        exibir_mensagem(QStringLiteral("line %1").arg(i));
    }
    const qreal antes = caixa_mensagens->font().pointSizeF();
    QWidget* vista = caixa_mensagens->viewport();
    const auto rodar = [vista](Qt::KeyboardModifiers teclas) {
        const QPointF ponto(10, 10);
        QWheelEvent roda(ponto, vista->mapToGlobal(ponto), QPoint(), QPoint(0, -120), Qt::NoButton, teclas,
                         Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(vista, &roda);
    };

    rodar(Qt::ControlModifier);
    QCOMPARE(caixa_mensagens->font().pointSizeF(), antes);
    QCOMPARE(caixa_mensagens->verticalScrollBar()->value(), 0);
    rodar(Qt::NoModifier);
    QVERIFY(caixa_mensagens->verticalScrollBar()->value() > 0);
}

void TesteJanela::linha_longa_chega_inteira()
{
    const QString longa = QString(40000, u'a') + u'b';
    entrada->setText(longa);
    clicar_enviar();
    QCOMPARE(transcricao(), saudacao + troca(longa, resposta_padrao));
}

void TesteJanela::colar_alem_do_limite_corta_e_diz_data()
{
    QTest::addColumn<QString>("antes");
    QTest::addColumn<bool>("sobre_tudo");
    QTest::addColumn<QString>("colado");
    QTest::addColumn<bool>("soltando");
    QTest::addColumn<QString>("fica");

    const QString limite(limite_da_entrada, u'x');
    const QString alem = limite + QString(5000, u'y');
    QTest::newRow("Ctrl+V of the limit, whole") << QString() << false << limite << false << limite;
    QTest::newRow("Ctrl+V past the limit") << QString() << false << alem << false << limite;
    QTest::newRow("Ctrl+V past the limit after a word")
        << QStringLiteral("abc") << false << alem << false << QStringLiteral("abc") + limite.left(limite.size() - 3);
    QTest::newRow("Ctrl+V past the limit over all") << QStringLiteral("abc") << true << alem << false << limite;
    const QString par = QString(limite_da_entrada - 1, u'x') + QStringLiteral("\U0001F600");
    QTest::newRow("Ctrl+V of a pair of UTF-16 units across the limit")
        << QString() << false << par << false << par.left(limite_da_entrada - 1);
    QTest::newRow("dropped past the limit")
        << QStringLiteral("abc") << false << alem << true << QStringLiteral("abc") + limite.left(limite.size() - 3);
}

// Qt's line edit lays out a long text and keeps a step to undo for each of its characters, and cut one at
// the limit in time that grew with the square of the limit.
void TesteJanela::colar_alem_do_limite_corta_e_diz()
{
    QFETCH(QString, antes);
    QFETCH(bool, sobre_tudo);
    QFETCH(QString, colado);
    QFETCH(bool, soltando);
    QFETCH(QString, fica);

    entrada->setText(antes);
    entrada->setFocus();
    if (sobre_tudo) {
        entrada->selectAll();
    }
    QMimeData dados;
    dados.setText(colado);
    QApplication::clipboard()->setText(colado);
    const QString erros = capturar_erros([&] {
        if (soltando) {
            // Qt hands a drop only to the widget that took the drag as it entered.
            const QPoint ponto(entrada->width() - 2, entrada->height() / 2);
            QDragEnterEvent entrou(ponto, Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(entrada, &entrou);
            QDropEvent solto(ponto, Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(entrada, &solto);
        } else {
            QTest::keyClick(entrada, Qt::Key_V, Qt::ControlModifier);
        }
    });

    QCOMPARE(entrada->text().size(), fica.size());
    QVERIFY(entrada->text() == fica);
    const qsizetype deixados = colado.size() - (fica.size() - (sobre_tudo ? 0 : antes.size()));
    QCOMPARE(erros, deixados == 0 ? QString()
                                  : QStringLiteral("ombrelix: the entry field keeps %1 characters: %2 of the %3 pasted "
                                                   "were left out\n")
                                        .arg(limite_da_entrada)
                                        .arg(deixados)
                                        .arg(colado.size()));
}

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

void TesteJanela::nenhuma_linha_passa_da_margem_data()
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

void TesteJanela::nenhuma_linha_passa_da_margem()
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

void TesteJanela::quebra_nas_palavras_como_o_qt_data()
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
void TesteJanela::quebra_nas_palavras_como_o_qt()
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

void TesteJanela::tamanhos_em_caracteres_seguem_a_fonte()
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

void TesteJanela::vinte_linhas_cabem_em_qualquer_letra_data()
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
void TesteJanela::vinte_linhas_cabem_em_qualquer_letra()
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
void TesteJanela::linhas_dispostas_antes_de_aparecer()
{
    delete janela;
    construir_janela();
    const QList<int> antes = inicios(linhas_dispostas());
    QVERIFY(antes.size() > 2);  // the greeting wraps once
    janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(janela));
    QCOMPARE(inicios(linhas_dispostas()), antes);
}

// Read-only, the message area takes no input method: a desktop's would swallow the keys that move the caret.
void TesteJanela::sem_metodo_de_entrada_na_transcricao()
{
    const auto aceita_metodo = [](QWidget* controle) {
        QInputMethodQueryEvent pergunta(Qt::ImEnabled);
        QApplication::sendEvent(controle, &pergunta);
        return pergunta.value(Qt::ImEnabled).toBool();
    };
    caixa_mensagens->setFocus();
    QVERIFY(!aceita_metodo(caixa_mensagens));
    entrada->setText(QStringLiteral("hi"));
    clicar_enviar();
    QVERIFY(!aceita_metodo(caixa_mensagens));
    QVERIFY(aceita_metodo(entrada));
}

void TesteJanela::janela_maior_nao_muda_os_controles()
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

void TesteJanela::fechar_termina_com_estado_zero()
{
    QMetaObject::invokeMethod(janela, &QWidget::close, Qt::QueuedConnection);
    QCOMPARE(QApplication::exec(), 0);
}

// The window goes with the focus in the entry field and its menu open, as when the person closes it
// from the task bar: the field is told of its menu's going while it is destroyed, and what watches its
// events must ask it nothing then (the sanitized build stops at once if it does).
void TesteJanela::destruir_com_o_menu_da_entrada_aberto()
{
    janela->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(janela));
    entrada->setFocus();
    QTRY_VERIFY(entrada->hasFocus());
    QTest::keyClicks(entrada, QStringLiteral("Ola"));
    QContextMenuEvent pedido(QContextMenuEvent::Mouse, entrada->rect().center(),
                             entrada->mapToGlobal(entrada->rect().center()));
    QApplication::sendEvent(entrada, &pedido);
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
    const QPointer<QWidget> menu = QApplication::activePopupWidget();
    delete janela;
    janela = nullptr;
    QVERIFY(menu.isNull());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

void TesteJanela::fala_a_resposta_e_espera()
{
    qputenv("OMBRELIX_DURACAO_FALA", "0.3");
    digitar(QStringLiteral("how ARE you?"));
    clicar_enviar();

    // The speech has ended by the time the click returns, and no process is left behind.
    const QList<ChamadaFala> chamadas = chamadas_gravadas(registro);
    QCOMPARE(chamadas.size(), 1);
    QVERIFY(chamadas[0].terminou);
    QCOMPARE(chamadas[0].argumentos, (QStringList{QStringLiteral("-v"), QStringLiteral("Zarvox"), resposta_como_vai}));
    QVERIFY(sem_processos_filhos());
}

void TesteJanela::estado_de_falha_nao_muda_nada_data()
{
    QTest::addColumn<QByteArray>("variavel");
    QTest::addColumn<QByteArray>("valor");

    QTest::newRow("exit status 1") << QByteArray("OMBRELIX_ESTADO_FALA") << QByteArray("1");
    QTest::newRow("exit status 255") << QByteArray("OMBRELIX_ESTADO_FALA") << QByteArray("255");
    QTest::newRow("killed by a signal") << QByteArray("OMBRELIX_SINAL_FALA") << QByteArray("KILL");
}

void TesteJanela::estado_de_falha_nao_muda_nada()
{
    QFETCH(QByteArray, variavel);
    QFETCH(QByteArray, valor);
    qputenv(variavel.constData(), valor);

    digitar(QStringLiteral("hi"));
    const QString erros = capturar_erros([] {
        clicar_enviar();
        clicar_enviar();
    });

    QCOMPARE(erros, QString());
    QCOMPARE(transcricao(),
             saudacao + troca(QStringLiteral("hi"), resposta_oi) + troca(QStringLiteral("hi"), resposta_oi));
    QCOMPARE(chamadas_gravadas(registro).size(), 2);
    QVERIFY(sem_processos_filhos());
}

void TesteJanela::sem_comando_de_fala_a_janela_continua_data()
{
    QTest::addColumn<bool>("arquivo_presente");
    QTest::addColumn<QString>("motivo");

    QTest::newRow("no say on the search path") << false << textos::motivo_do_sistema(ENOENT);
    QTest::newRow("say is not executable") << true << textos::motivo_do_sistema(EACCES);
}

void TesteJanela::sem_comando_de_fala_a_janela_continua()
{
    QFETCH(bool, arquivo_presente);
    QFETCH(QString, motivo);

    QTemporaryDir vazia;
    QVERIFY(vazia.isValid());
    if (arquivo_presente) {
        QFile comando(vazia.filePath(QStringLiteral("say")));
        QVERIFY(comando.open(QIODevice::WriteOnly));
        comando.write("#!/bin/sh\n");
        comando.close();
        QVERIFY(comando.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    qputenv("PATH", vazia.path().toUtf8());

    digitar(QStringLiteral("hi"));
    const QString erros = capturar_erros([] {
        clicar_enviar();
        clicar_enviar();
    });

    const QString relato = textos::relato_sem_fala(motivo);
    QCOMPARE(erros, relato + relato);
    QCOMPARE(transcricao(),
             saudacao + troca(QStringLiteral("hi"), resposta_oi) + troca(QStringLiteral("hi"), resposta_oi));
    QVERIFY(janela->isVisible());
    QVERIFY(chamadas_gravadas(registro).isEmpty());
    QVERIFY(sem_processos_filhos());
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

void TesteJanela::cabe_em_cada_tela_data()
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
void TesteJanela::cabe_em_cada_tela()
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
void TesteJanela::segue_a_tela_que_muda_de_tamanho()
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

QTEST_MAIN(TesteJanela)
#include "tst_janela.moc"
