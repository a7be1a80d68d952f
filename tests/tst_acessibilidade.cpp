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
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Drives the window through the interfaces Qt hands to assistive technology, checking what they
// report and that an action through them reaches the program. One recorder and its log, set up in
// initTestCase, serve the whole run, while init and cleanup build and delete a window around each
// test and each data row. The log is not emptied between tests, so the button test's count of one
// call holds only while no earlier test records speech.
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
};

void TesteAcessibilidade::cada_controle_tem_nome_e_papel_data()
{
    QTest::addColumn<QAccessible::Role>("papel");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("somente_leitura");

    // Each row's name says which control of the window it checks.
    QTest::newRow("window") << QAccessible::Window << QStringLiteral("Quorvel AI - Kestrune") << false;
    // The read-only area shares its role with the entry field, so only the name and the read-only
    // state tell the two apart.
    QTest::newRow("message area") << QAccessible::EditableText << QStringLiteral("Conversation") << true;
    QTest::newRow("entry field") << QAccessible::EditableText << QStringLiteral("Message to Ombrelix") << false;
    QTest::newRow("button") << QAccessible::Button << QStringLiteral("Enviar") << false;
}

void TesteAcessibilidade::cada_controle_tem_nome_e_papel()
{
    QFETCH(QAccessible::Role, papel);
    QFETCH(QString, nome);
    QFETCH(bool, somente_leitura);

    // The table is built here and not in the data function, which Qt Test runs before init has
    // made the window. A row whose name has no entry yields a null pointer, hence no interface,
    // and fails below.
    const QHash<QByteArray, QWidget*> controles = {
        {"window", janela}, {"message area", caixa_mensagens}, {"entry field", entrada}, {"button", botao_processar}};
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(controles.value(QTest::currentDataTag()));
    if (interface == nullptr) {
        QFAIL("the control has no accessible interface");
    }
    QCOMPARE(interface->role(), papel);
    QCOMPARE(interface->text(QAccessible::Name), nome);
    // The state is a one-bit field, which QCOMPARE cannot bind to a reference; the conversion
    // gives it a plain bool like the expected one.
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
    // Reading from 0 to characterCount covers the greeting too, and the final newline shows that
    // each message closes its own line.
    QCOMPARE(texto->text(0, texto->characterCount()), textos::saudacao + QStringLiteral("Voc\u00EA: hi\n"));
}

void TesteAcessibilidade::o_botao_se_aperta_pela_acessibilidade()
{
    // The text must be in place before the press, which sends what the entry holds.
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
    // Compared once, without retrying: the exchange has to be in the transcript by the time its
    // call is in the log.
    QCOMPARE(caixa_mensagens->toPlainText(),
             textos::saudacao + textos::troca(QStringLiteral("hi"), textos::resposta_oi));
}

QTEST_MAIN(TesteAcessibilidade)
#include "tst_acessibilidade.moc"
