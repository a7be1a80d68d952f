// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program read by a real screen reader: Orca on an X server, session bus, accessibility bus,
// window manager and speech server of the test's own, worked with keys alone. What Orca speaks is
// read from its debug log.
#include "sessao_do_orca.h"
#include "textos.h"

#include <QTest>

namespace {

using textos::resposta_oi;
using textos::resposta_padrao;

const QString saudacao = textos::saudacao.trimmed();
// How the greeting's one line wraps in the 50-character message area: two rows on the screen.
const QString saudacao_primeira_fileira = QStringLiteral("Hi! I'm available to reply your qustions at any");
const QString saudacao_segunda_fileira = QStringLiteral("time!.");
const QString linha_vazia = QStringLiteral("blank");  // what Orca says for an empty line

// Orca's desktop layout: Say All, and flat review's current and next line.
const QString ler_tudo = QStringLiteral("KP_Add");
const QString revisar_linha = QStringLiteral("KP_Up");
const QString revisar_seguinte = QStringLiteral("KP_Page_Up");

QString linha_resposta(const QString& resposta)
{
    return QStringLiteral("Ombrelix: ") + resposta;
}

QString linha_usuario(const QString& texto)
{
    return QStringLiteral("Voc\u00EA: ") + texto;
}

}  // namespace

class TesteLeitorDeTela : public QObject {
    Q_OBJECT

    SessaoDoOrca sessao;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void nomeia_cada_parte_que_recebe_o_foco_data();
    void nomeia_cada_parte_que_recebe_o_foco();
    void le_a_linha_a_que_o_cursor_chega_data();
    void le_a_linha_a_que_o_cursor_chega();
    void le_tudo_do_cursor_ate_o_fim_data();
    void le_tudo_do_cursor_ate_o_fim();
    void revisao_plana_mostra_as_fileiras_da_tela_data();
    void revisao_plana_mostra_as_fileiras_da_tela();
    void apresenta_a_janela_aberta_antes_do_barramento();
    void a_resposta_nova_e_lida_do_fim_data();
    void a_resposta_nova_e_lida_do_fim();
};

void TesteLeitorDeTela::initTestCase()
{
    sessao.iniciar();
}

void TesteLeitorDeTela::cleanupTestCase()
{
    const QStringList ids = sessao.encerrar();
    QVERIFY2(ids.isEmpty(), qPrintable(QStringLiteral("still running after the run: ") + ids.join(u' ')));
}

void TesteLeitorDeTela::init()
{
    // The row of a bus that comes up late gives the window a session bus where the accessibility bus
    // launcher takes its name only once the window is active.
    sessao.abrir(qstrcmp(QTest::currentTestFunction(), "apresenta_a_janela_aberta_antes_do_barramento") == 0);
}

void TesteLeitorDeTela::cleanup()
{
    sessao.fechar();
}

void TesteLeitorDeTela::nomeia_cada_parte_que_recebe_o_foco_data()
{
    QTest::addColumn<QStringList>("teclas");
    QTest::addColumn<QString>("fala");

    const QString tab = QStringLiteral("Tab");
    const QString volta = QStringLiteral("shift+Tab");
    // Orca's desktop layout: Insert+KP_Enter speaks the title of the active window.
    QTest::newRow("the window, on asking for its title") << QStringList{QStringLiteral("Insert+KP_Enter")} << titulo;
    // The window opens with the focus on the message area, the first of its parts.
    QTest::newRow("the message area as the window opens") << QStringList{} << sessao.nomes().conversa;
    QTest::newRow("Tab to the entry field") << QStringList{tab} << sessao.nomes().entrada;
    QTest::newRow("Tab again to the button") << QStringList{tab, tab} << sessao.nomes().botao;
    QTest::newRow("Tab round to the message area") << QStringList{tab, tab, tab} << sessao.nomes().conversa;
    QTest::newRow("Shift+Tab to the button") << QStringList{volta} << sessao.nomes().botao;
    QTest::newRow("Shift+Tab again to the entry field") << QStringList{volta, volta} << sessao.nomes().entrada;
    QTest::newRow("Shift+Tab round to the message area") << QStringList{volta, volta, volta} << sessao.nomes().conversa;
}

void TesteLeitorDeTela::nomeia_cada_parte_que_recebe_o_foco()
{
    QFETCH(QStringList, teclas);
    QFETCH(QString, fala);

    const QStringList falas = teclas.isEmpty() ? sessao.falas_desde(sessao.inicio(), Ecos::sem) : sessao.teclar(teclas);
    QVERIFY2(falas.contains(fala), qPrintable(falas.join(QStringLiteral(" | "))));
}

void TesteLeitorDeTela::le_a_linha_a_que_o_cursor_chega_data()
{
    QTest::addColumn<QStringList>("teclas");
    QTest::addColumn<QString>("fala");

    // The transcript as the window opens: the greeting on two screen rows, an empty line, and the
    // empty line where the next message goes. Each row starts from the top, where a person would.
    const QString inicio = QStringLiteral("ctrl+Home");
    const QString baixo = QStringLiteral("Down");
    const QString cima = QStringLiteral("Up");
    QTest::newRow("Down to the greeting's second row") << QStringList{inicio, baixo} << saudacao_segunda_fileira;
    QTest::newRow("Down again to the empty line") << QStringList{inicio, baixo, baixo} << linha_vazia;
    QTest::newRow("Up back to the greeting's first row")
        << QStringList{inicio, baixo, cima} << saudacao_primeira_fileira;
    QTest::newRow("Ctrl+Home from the end to the first row")
        << QStringList{QStringLiteral("ctrl+End"), inicio} << saudacao_primeira_fileira;
    QTest::newRow("Ctrl+End to the end, then Up twice to the greeting")
        << QStringList{inicio, QStringLiteral("ctrl+End"), cima, cima} << saudacao_segunda_fileira;
    QTest::newRow("Page Down to the end, then Up twice to the greeting")
        << QStringList{inicio, QStringLiteral("Page_Down"), cima, cima} << saudacao_segunda_fileira;
    QTest::newRow("Page Up from the end to the first row")
        << QStringList{QStringLiteral("ctrl+End"), QStringLiteral("Page_Up")} << saudacao_primeira_fileira;
    // Home and End move within a row, and Orca speaks the character they reach.
    QTest::newRow("End then Home on the second row, at its first character")
        << QStringList{inicio, baixo, QStringLiteral("End"), QStringLiteral("Home")} << QStringLiteral("t");
    QTest::newRow("End on the first row, then Down to the end of the second")
        << QStringList{inicio, QStringLiteral("End"), baixo} << saudacao_segunda_fileira;
}

void TesteLeitorDeTela::le_a_linha_a_que_o_cursor_chega()
{
    QFETCH(QStringList, teclas);
    QFETCH(QString, fala);

    const QStringList falas = sessao.teclar(teclas);
    QVERIFY2(falas.contains(fala), qPrintable(falas.join(QStringLiteral(" | "))));
}

void TesteLeitorDeTela::le_tudo_do_cursor_ate_o_fim_data()
{
    QTest::addColumn<QString>("enviado");
    QTest::addColumn<QStringList>("teclas");
    QTest::addColumn<QString>("lido");

    const QString transcricao =
        saudacao + u' ' + linha_usuario(QStringLiteral("hi")) + u' ' + linha_resposta(resposta_oi);
    QTest::newRow("the greeting, from the top") << QString() << QStringList{QStringLiteral("ctrl+Home")} << saudacao;
    QTest::newRow("the whole conversation, from the top")
        << QStringLiteral("hi") << QStringList{QStringLiteral("ctrl+Home")} << transcricao;
    // From the reply's last row Say All starts at the sentence the caret is in, and reads to the end.
    QTest::newRow("the reply's last sentence, from the end")
        << QStringLiteral("hi") << QStringList{QStringLiteral("ctrl+End"), QStringLiteral("Up")}
        << QStringLiteral("I don't have emotions, so I have to simulate them.");
}

void TesteLeitorDeTela::le_tudo_do_cursor_ate_o_fim()
{
    QFETCH(QString, enviado);
    QFETCH(QStringList, teclas);
    QFETCH(QString, lido);

    if (!enviado.isEmpty()) {
        sessao.enviar(enviado, false);
        QVERIFY(!QTest::currentTestFailed());
        sessao.voltar_a_conversa();
        QVERIFY(!QTest::currentTestFailed());
    }
    sessao.teclar(teclas);
    const qint64 antes = sessao.posicao_registro();
    sessao.teclar({ler_tudo});
    QCOMPARE(sessao.leitura_continua_desde(antes), lido);
}

void TesteLeitorDeTela::revisao_plana_mostra_as_fileiras_da_tela_data()
{
    QTest::addColumn<QString>("enviado");
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<int>("fileiras_minimas");  // of the last line, which is longer than the area is wide

    QTest::newRow("the greeting") << QString() << QStringList{saudacao} << 2;
    QTest::newRow("after hi") << QStringLiteral("hi")
                              << QStringList{saudacao, linha_usuario(QStringLiteral("hi")), linha_resposta(resposta_oi)}
                              << 3;
    QTest::newRow("after a line with no reply of its own")
        << QStringLiteral("tell me more")
        << QStringList{saudacao, linha_usuario(QStringLiteral("tell me more")), linha_resposta(resposta_padrao)} << 4;
}

// Flat review walks the window row by row as the screen shows it, from the message area's first row
// down to the input row, which holds the button.
void TesteLeitorDeTela::revisao_plana_mostra_as_fileiras_da_tela()
{
    QFETCH(QString, enviado);
    QFETCH(QStringList, linhas);
    QFETCH(int, fileiras_minimas);

    if (!enviado.isEmpty()) {
        sessao.enviar(enviado, false);
        QVERIFY(!QTest::currentTestFailed());
        sessao.voltar_a_conversa();
        QVERIFY(!QTest::currentTestFailed());
    }
    sessao.teclar({QStringLiteral("ctrl+Home")});
    QStringList fileiras;
    QStringList lidas = sessao.teclar({revisar_linha});
    // One more row than the area has lines, and the input row, is as far as the walk can go.
    while (fileiras.size() < 22 && !lidas.isEmpty() && !lidas.last().contains(QStringLiteral("Enviar"))) {
        // Orca names an empty row on the screen as it names an empty line.
        if (lidas.last() != linha_vazia) {
            fileiras.append(lidas.last());
        }
        lidas = sessao.teclar({revisar_seguinte});
    }
    const QString visto = fileiras.join(QStringLiteral(" | "));

    // The rows make up the lines in order, each row within one line.
    qsizetype fileira = 0;
    QList<int> fileiras_por_linha;
    for (const QString& linha : linhas) {
        QString junto;
        int contadas = 0;
        while (fileira < fileiras.size() && junto.size() < linha.size()) {
            junto += (junto.isEmpty() ? QString() : QStringLiteral(" ")) + fileiras[fileira++];
            ++contadas;
        }
        QVERIFY2(junto == linha, qPrintable(QStringLiteral("rows: ") + visto));
        fileiras_por_linha.append(contadas);
    }
    QVERIFY2(fileira == fileiras.size(), qPrintable(QStringLiteral("rows: ") + visto));
    QCOMPARE(fileiras_por_linha.first(), 2);
    QCOMPARE(fileiras[0], saudacao_primeira_fileira);
    QCOMPARE(fileiras[1], saudacao_segunda_fileira);
    QVERIFY2(fileiras_por_linha.last() >= fileiras_minimas, qPrintable(QStringLiteral("rows: ") + visto));
}

// The window is active before the accessibility bus has said where it is, as on a busy system or when
// the bus comes up after the program. init() has seen Orca present it all the same; Orca then follows
// the focus through the window.
void TesteLeitorDeTela::apresenta_a_janela_aberta_antes_do_barramento()
{
    const QStringList falas = sessao.teclar({QStringLiteral("Tab")});
    QVERIFY2(falas.contains(sessao.nomes().entrada), qPrintable(falas.join(QStringLiteral(" | "))));
}

void TesteLeitorDeTela::a_resposta_nova_e_lida_do_fim_data()
{
    QTest::addColumn<bool>("com_ponteiro");

    QTest::newRow("sent with Tab and Space") << false;
    QTest::newRow("sent with a click") << true;
}

// After a click a person goes back to the message area and reads up from its end to the new reply.
void TesteLeitorDeTela::a_resposta_nova_e_lida_do_fim()
{
    QFETCH(bool, com_ponteiro);

    sessao.enviar(QStringLiteral("hi"), com_ponteiro);
    QVERIFY(!QTest::currentTestFailed());
    sessao.voltar_a_conversa();
    QVERIFY(!QTest::currentTestFailed());
    sessao.teclar({QStringLiteral("ctrl+End")});
    const QStringList falas = sessao.teclar({QStringLiteral("Up")});
    const QString resposta = linha_resposta(resposta_oi);
    // The row above the end is the reply's last row on the screen, wherever the reply wraps.
    QVERIFY2(!falas.isEmpty() && falas.last().size() > 1 && resposta.endsWith(falas.last()),
             qPrintable(falas.join(QStringLiteral(" | "))));
}

QTEST_GUILESS_MAIN(TesteLeitorDeTela)
#include "tst_leitor_de_tela.moc"
