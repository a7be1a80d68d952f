// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window as a person uses it: typing, clicking "Enviar", reading the transcript, hearing replies.
#include "fala_gravada.h"
#include "janela_de_teste.h"
#include "limite_da_entrada.h"
#include "main.h"
#include "textos.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <sys/wait.h>

#include <cerrno>

namespace {

using textos::resposta_como_vai;
using textos::resposta_oi;
using textos::resposta_padrao;
using textos::saudacao;
using textos::troca;

// True when this process has no child at all, zombies included.
bool sem_processos_filhos()
{
    // waitpid returns 0 while a child is still running and the child's process number once it has
    // ended, so only -1 with ECHILD means there is none. WNOHANG keeps the check from blocking on
    // a running child.
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

}  // namespace

// Qt Test calls init() and cleanup() around each test and each data row, so none sees another's
// transcript, recorded calls or speech settings. A test acts on the window's global widgets, then
// compares the transcript with the greeting plus one troca() for each click, and often the
// recorded calls or the captured error output as well.
class TesteJanela : public QObject {
    Q_OBJECT

    JanelaDeTeste aberta;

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
    void sem_metodo_de_entrada_na_transcricao();
    void fechar_termina_com_estado_zero();
    void destruir_com_o_menu_da_entrada_aberto();

    void fala_a_resposta_e_espera();
    void estado_de_falha_nao_muda_nada_data();
    void estado_de_falha_nao_muda_nada();
    void sem_comando_de_fala_a_janela_continua_data();
    void sem_comando_de_fala_a_janela_continua();
};

void TesteJanela::initTestCase()
{
    // A failure here makes Qt Test run none of the tests, so abrir() is not reached without the
    // PATH that preparar() saves.
    QVERIFY(aberta.preparar());
}

void TesteJanela::init()
{
    // When the window is not exposed in time this fails, and Qt Test skips the test or row that
    // would have used it.
    QVERIFY(aberta.abrir());
}

void TesteJanela::cleanup()
{
    aberta.fechar();
}

void TesteJanela::abre_com_a_saudacao()
{
    QCOMPARE(janela->windowTitle(), QStringLiteral("Quorvel AI - Kestrune"));
    QCOMPARE(botao_processar->text(), QStringLiteral("Enviar"));
    QCOMPARE(transcricao(), saudacao);
    QVERIFY(entrada->text().isEmpty());
    QVERIFY(caixa_mensagens->isReadOnly());
    // The greeting is shown but not spoken: building the window makes no call to the speech
    // command.
    QVERIFY(chamadas_gravadas(aberta.registro()).isEmpty());
}

void TesteJanela::cada_clique_acrescenta_uma_troca_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("linha_usuario");
    QTest::addColumn<QString>("resposta");

    // A click with nothing typed still counts as a message: it adds an exchange with an empty user
    // line and the default reply. Blanks alone come to the same, since the blanks around a text
    // are dropped.
    QTest::newRow("nothing typed") << QString() << QString() << resposta_padrao;
    QTest::newRow("blanks only") << QStringLiteral("    ") << QString() << resposta_padrao;
    // The typed "  Hi " is shown as "Hi" and answered as "hi": blanks at the ends go, capitals
    // stay in the transcript, and the reply is chosen without regard to them.
    QTest::newRow("hi between blanks") << QStringLiteral("  Hi ") << QStringLiteral("Hi") << resposta_oi;
    QTest::newRow("HI keeps its case") << QStringLiteral("HI") << QStringLiteral("HI") << resposta_oi;
    // One character more than "hi" brings the default reply, so a text that merely begins with a
    // known phrase does not match it.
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
    // The click leaves the field as typed, outer blanks included; only the transcript gets the
    // trimmed text.
    QCOMPARE(entrada->text(), digitado);
    const QList<ChamadaFala> chamadas = chamadas_gravadas(aberta.registro());
    QCOMPARE(chamadas.size(), 1);
    // The whole argument list is compared: the reply must arrive as one argument, spaces and all,
    // and nothing the person typed is spoken.
    QCOMPARE(chamadas[0].argumentos, (QStringList{QStringLiteral("-v"), QStringLiteral("Zarvox"), resposta}));
}

void TesteJanela::trocas_seguidas_sem_linha_vazia()
{
    digitar(QStringLiteral(" hi"));
    clicar_enviar();
    // The field still holds " hi", so a second click with no typing in between sends the same
    // message again.
    clicar_enviar();
    // Typing goes in at the caret, after what is there: without this the third message would be "
    // hiHow are you?".
    entrada->clear();
    digitar(QStringLiteral("How are you?"));
    clicar_enviar();

    QCOMPARE(transcricao(), saudacao + troca(QStringLiteral("hi"), resposta_oi) +
                                troca(QStringLiteral("hi"), resposta_oi) +
                                troca(QStringLiteral("How are you?"), resposta_como_vai));
    QCOMPARE(chamadas_gravadas(aberta.registro()).size(), 3);
}

void TesteJanela::enter_nao_envia()
{
    digitar(QStringLiteral("hi"));
    // Qt gives the main Return key and the keypad's Enter key separate codes, so both have to be
    // tried.
    QTest::keyClick(entrada, Qt::Key_Return);
    QTest::keyClick(entrada, Qt::Key_Enter);

    QCOMPARE(transcricao(), saudacao);
    QCOMPARE(entrada->text(), QStringLiteral("hi"));
    QVERIFY(chamadas_gravadas(aberta.registro()).isEmpty());
}

void TesteJanela::transcricao_nao_se_edita_data()
{
    // A row fills one of the two columns: either text typed letter by letter with an empty key
    // sequence, or a key sequence with no text.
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

    // With an empty clipboard the two paste rows would pass even if the transcript accepted a
    // paste.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    caixa_mensagens->setFocus();
    // The click has to come before selectAll(), because a click drops the selection. With
    // everything selected, a cut, a backspace or a typed letter that got through would wipe out
    // the whole greeting and be noticed.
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
    // In an editable text, composing over a selection removes the selected text at once, before
    // anything is committed, so this can do harm where a plain commit is refused.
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
    // With all the text selected, an edit that got through would replace the greeting, and the
    // checks at the end can tell whether the selection itself survived.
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
        // A drag is played out in full, entering, moving and dropping, because a widget may refuse
        // it at any of these steps. The events go to the viewport, the child widget on which the
        // text is drawn, and hold only a pointer to dados, which must outlive them.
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
        // Input method events go to the widget with the focus, the message area itself, and not to
        // its viewport as drag events do.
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
        // This call belongs to the general accessible interface, so it is tried even when the
        // message area offers no interface for editing.
        acessivel->setText(QAccessible::Value, QStringLiteral("set"));
        break;
    }

    QCOMPARE(transcricao(), saudacao);
    // Reading stays possible along every way: the selection is still there, and so is the text.
    QCOMPARE(caixa_mensagens->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'), saudacao);
    // Read from 0 to characterCount(), the text a screen reader gets must be the whole greeting.
    QCOMPARE(acessivel->textInterface()->text(0, acessivel->textInterface()->characterCount()), saudacao);
}

void TesteJanela::selecionar_e_copiar_pelo_teclado()
{
    exibir_mensagem(QStringLiteral("Voc\u00EA: hi"));
    caixa_mensagens->setFocus();
    // The message ends in a newline, so the end of the document is an empty last line. Up from
    // there lands at the start of the message, and selecting to the end of that line leaves the
    // newline out of the copy.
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
    // A click adds the person's line and the reply, so 12 clicks add at least 24 lines to a
    // message area that shows 20.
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
    // The maximum has grown, so lines did arrive below: the unchanged value means that the view
    // stayed where it was, not that there was nothing to follow.
    QVERIFY(barra->maximum() > no_fim);
}

// Ctrl+wheel would zoom the font the message area is measured in, lay the whole transcript out again and
// move the view at the next click; the wheel alone scrolls, as it always has.
void TesteJanela::ctrl_e_roda_nao_mudam_a_letra()
{
    // The message area shows 20 lines, so 30 leave the plain wheel something to scroll; with fewer
    // than that the last check could not pass.
    for (int i = 1; i <= 30; ++i) {
        exibir_mensagem(QStringLiteral("line %1").arg(i));
    }
    const qreal antes = caixa_mensagens->font().pointSizeF();
    QWidget* vista = caixa_mensagens->viewport();
    const auto rodar = [vista](Qt::KeyboardModifiers teclas) {
        const QPointF ponto(10, 10);
        // Wheel angles are in eighths of a degree: 120 is 15 degrees, one notch of a common mouse,
        // and the minus sign turns it towards the person, which scrolls down.
        QWheelEvent roda(ponto, vista->mapToGlobal(ponto), QPoint(), QPoint(0, -120), Qt::NoButton, teclas,
                         Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(vista, &roda);
    };

    rodar(Qt::ControlModifier);
    QCOMPARE(caixa_mensagens->font().pointSizeF(), antes);
    QCOMPARE(caixa_mensagens->verticalScrollBar()->value(), 0);
    rodar(Qt::NoModifier);
    // The same event without Ctrl does move the view, which shows that the earlier one reached it
    // and was ignored rather than lost.
    QVERIFY(caixa_mensagens->verticalScrollBar()->value() > 0);
}

void TesteJanela::linha_longa_chega_inteira()
{
    const QString longa = QString(40000, u'a') + u'b';
    // setText() puts the 40,001 characters in at once, where digitar() would send key events for
    // each of them.
    entrada->setText(longa);
    clicar_enviar();
    QCOMPARE(transcricao(), saudacao + troca(longa, resposta_padrao));
}

void TesteJanela::colar_alem_do_limite_corta_e_diz_data()
{
    // In each row fica is what the field must hold afterwards: antes, unless sobre_tudo selects it
    // to be replaced, and then as much of colado as still fits.
    QTest::addColumn<QString>("antes");
    QTest::addColumn<bool>("sobre_tudo");
    QTest::addColumn<QString>("colado");
    QTest::addColumn<bool>("soltando");
    QTest::addColumn<QString>("fica");

    const QString limite(limite_da_entrada, u'x');
    const QString alem = limite + QString(5000, u'y');
    // A text of exactly the limit is the edge case: all of it goes in, and no message may be
    // written.
    QTest::newRow("Ctrl+V of the limit, whole") << QString() << false << limite << false << limite;
    QTest::newRow("Ctrl+V past the limit") << QString() << false << alem << false << limite;
    // "abc" already takes 3 places, so limit - 3 of the pasted characters go in and 5000 + 3 =
    // 5003 are left out.
    QTest::newRow("Ctrl+V past the limit after a word")
        << QStringLiteral("abc") << false << alem << false << QStringLiteral("abc") + limite.left(limite.size() - 3);
    QTest::newRow("Ctrl+V past the limit over all") << QStringLiteral("abc") << true << alem << false << limite;
    // The emoji takes two UTF-16 units, so par is limit + 1 units long and the limit falls between
    // the two. Half a pair is not a character: both units are left out, and the field ends one
    // short of the limit.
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
            // The point is 2 pixels from the right edge, well past the short text in the field, so
            // the drop goes in after "abc".
            QDragEnterEvent entrou(ponto, Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(entrada, &entrou);
            QDropEvent solto(ponto, Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(entrada, &solto);
        } else {
            QTest::keyClick(entrada, Qt::Key_V, Qt::ControlModifier);
        }
    });

    // The sizes come first because a failure then prints two numbers; QVERIFY on the texts prints
    // neither of them, and they can be as long as the limit.
    QCOMPARE(entrada->text().size(), fica.size());
    QVERIFY(entrada->text() == fica);
    // What went in from colado is fica less the part that was there before, which is nothing when
    // the paste replaced a selection. For the emoji row: limit + 1 pasted, less the limit - 1 that
    // went in, leaves 2.
    const qsizetype deixados = colado.size() - (fica.size() - (sobre_tudo ? 0 : antes.size()));
    QCOMPARE(erros, deixados == 0 ? QString()
                                  : QStringLiteral("ombrelix: the entry field keeps %1 characters: %2 of the %3 pasted "
                                                   "were left out\n")
                                        .arg(limite_da_entrada)
                                        .arg(deixados)
                                        .arg(colado.size()));
}

// Read-only, the message area takes no input method: a desktop's would swallow the keys that move the caret.
void TesteJanela::sem_metodo_de_entrada_na_transcricao()
{
    // Asks the widget what Qt asks the one with the focus before it lets an input method work
    // there.
    const auto aceita_metodo = [](QWidget* controle) {
        QInputMethodQueryEvent pergunta(Qt::ImEnabled);
        QApplication::sendEvent(controle, &pergunta);
        return pergunta.value(Qt::ImEnabled).toBool();
    };
    caixa_mensagens->setFocus();
    QVERIFY(!aceita_metodo(caixa_mensagens));
    entrada->setText(QStringLiteral("hi"));
    clicar_enviar();
    // Asked again after an exchange, because adding messages to the transcript must not turn input
    // methods back on.
    QVERIFY(!aceita_metodo(caixa_mensagens));
    // The entry field must say yes: there people do compose text, and the answer also shows that
    // the query can tell the two widgets apart.
    QVERIFY(aceita_metodo(entrada));
}

void TesteJanela::fechar_termina_com_estado_zero()
{
    // Queued, the close runs once exec() has started its loop. Closed directly, the window would
    // be gone before the loop began, and nothing would be left to end it.
    QMetaObject::invokeMethod(janela, &QWidget::close, Qt::QueuedConnection);
    // Closing the last window makes Qt leave the loop, and exec() returns the exit status the
    // program would end with.
    QCOMPARE(QApplication::exec(), 0);
}

// The window goes with the focus in the entry field and its menu open, as when the person closes it
// from the task bar: the field is told of its menu's going while it is destroyed, and what watches its
// events must ask it nothing then (the sanitized build stops at once if it does).
void TesteJanela::destruir_com_o_menu_da_entrada_aberto()
{
    // A widget has the keyboard focus only while its window is active, so hasFocus() below could
    // not become true without this.
    janela->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(janela));
    entrada->setFocus();
    QTRY_VERIFY(entrada->hasFocus());
    QTest::keyClicks(entrada, QStringLiteral("Ola"));
    QContextMenuEvent pedido(QContextMenuEvent::Mouse, entrada->rect().center(),
                             entrada->mapToGlobal(entrada->rect().center()));
    QApplication::sendEvent(entrada, &pedido);
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
    // A QPointer turns null when its object is destroyed, so it can be asked about the menu after
    // the window is gone; a plain pointer would dangle.
    const QPointer<QWidget> menu = QApplication::activePopupWidget();
    delete janela;
    // cleanup() still calls fechar(), which deletes janela; left as it was, the pointer would be
    // deleted twice.
    janela = nullptr;
    QVERIFY(menu.isNull());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

void TesteJanela::fala_a_resposta_e_espera()
{
    // Set before the click, since a child process takes its environment when it starts. A call
    // that lasts a while lets terminou tell a click that waited from one that returned early.
    qputenv("OMBRELIX_DURACAO_FALA", "0.3");
    digitar(QStringLiteral("how ARE you?"));
    clicar_enviar();

    // The speech has ended by the time the click returns, and no process is left behind.
    const QList<ChamadaFala> chamadas = chamadas_gravadas(aberta.registro());
    QCOMPARE(chamadas.size(), 1);
    QVERIFY(chamadas[0].terminou);
    QCOMPARE(chamadas[0].argumentos, (QStringList{QStringLiteral("-v"), QStringLiteral("Zarvox"), resposta_como_vai}));
    QVERIFY(sem_processos_filhos());
}

void TesteJanela::estado_de_falha_nao_muda_nada_data()
{
    QTest::addColumn<QByteArray>("variavel");
    QTest::addColumn<QByteArray>("valor");

    // 1 and 255 are the two ends of the failing exit statuses, and a process killed by a signal
    // has no exit status at all, which a caller must tell apart from an exit.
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
        // The second click shows that a failed call does not keep the next message from being
        // answered and spoken.
        clicar_enviar();
    });

    // A command that started and then failed is passed over in silence; only one that cannot be
    // started is reported, as sem_comando_de_fala_a_janela_continua() checks.
    QCOMPARE(erros, QString());
    QCOMPARE(transcricao(),
             saudacao + troca(QStringLiteral("hi"), resposta_oi) + troca(QStringLiteral("hi"), resposta_oi));
    QCOMPARE(chamadas_gravadas(aberta.registro()).size(), 2);
    QVERIFY(sem_processos_filhos());
}

void TesteJanela::sem_comando_de_fala_a_janela_continua_data()
{
    QTest::addColumn<bool>("arquivo_presente");
    QTest::addColumn<QString>("motivo");

    // A search along PATH ends in ENOENT when no directory holds a "say", and in EACCES when one
    // was found but may not be executed, so the report must give a different reason in each row.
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
        // The owner may read and write the file but nobody may execute it. Even root needs one
        // execute bit to run a file, so the row holds for any user.
        QVERIFY(comando.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    // PATH becomes this one directory, so neither the recording command nor a "say" of the system
    // can be found. abrir() puts the old value back before the next row.
    qputenv("PATH", vazia.path().toUtf8());

    digitar(QStringLiteral("hi"));
    const QString erros = capturar_erros([] {
        clicar_enviar();
        clicar_enviar();
    });

    const QString relato = textos::relato_sem_fala(motivo);
    // The report comes once for each click, not just the first time.
    QCOMPARE(erros, relato + relato);
    QCOMPARE(transcricao(),
             saudacao + troca(QStringLiteral("hi"), resposta_oi) + troca(QStringLiteral("hi"), resposta_oi));
    QVERIFY(janela->isVisible());
    QVERIFY(chamadas_gravadas(aberta.registro()).isEmpty());
    // An attempt that fails to start the command must not leave a child process behind either.
    QVERIFY(sem_processos_filhos());
}

QTEST_MAIN(TesteJanela)
#include "tst_janela.moc"
