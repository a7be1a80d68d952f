// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The caret's box as a magnifier asks for it: the real program on an X server, session bus, accessibility
// bus and window manager of the test's own, asked through the AT-SPI client library's own Python binding.
#include "sessao_de_teste.h"

#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

#include <X11/Xlib.h>

#include <memory>

namespace {

constexpr int espera_ms = 20000;

// What both clients start with: the AT-SPI client library, and a walk over every object of an application.
const QString preambulo_atspi = QStringLiteral(R"(
import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi

def arvore(objeto):
    yield objeto
    for i in range(objeto.get_child_count()):
        filho = objeto.get_child_at_index(i)
        if filho is not None:
            yield from arvore(filho)
)");

// Prints, for the focused text, its caret offset and character count, then the boxes of the character at
// the caret and of the one before it, on the screen and in the window, as x y width height.
const QString cliente_atspi = preambulo_atspi + QStringLiteral(R"(
def caixa(texto, posicao, tipo):
    r = texto.get_character_extents(posicao, tipo)
    return '%d %d %d %d' % (r.x, r.y, r.width, r.height)

mesa = Atspi.get_desktop(0)
for i in range(mesa.get_child_count()):
    programa = mesa.get_child_at_index(i)
    for objeto in arvore(programa):
        if objeto.get_state_set().contains(Atspi.StateType.FOCUSED) and 'Text' in objeto.get_interfaces():
            caret = objeto.get_caret_offset()
            print(caret, objeto.get_character_count())
            for posicao in (caret, caret - 1):
                print(caixa(objeto, posicao, Atspi.CoordType.SCREEN))
                print(caixa(objeto, posicao, Atspi.CoordType.WINDOW))
)");

// Prints the focused object's box on the screen and in the window, as x y width height, as a magnifier that
// follows the focus asks for it.
const QString cliente_do_foco = preambulo_atspi + QStringLiteral(R"(
mesa = Atspi.get_desktop(0)
for i in range(mesa.get_child_count()):
    for objeto in arvore(mesa.get_child_at_index(i)):
        if objeto.get_state_set().contains(Atspi.StateType.FOCUSED):
            print(objeto.get_name())
            for tipo in (Atspi.CoordType.SCREEN, Atspi.CoordType.WINDOW):
                r = objeto.get_extents(tipo)
                print('%d %d %d %d' % (r.x, r.y, r.width, r.height))
)");

QRect retangulo(const QString& linha)
{
    const QStringList n = linha.split(u' ');
    return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
}

struct FecharTela {
    void operator()(Display* tela) const { XCloseDisplay(tela); }
};

// What the client printed, and where the window is, for a failure's message.
QString descrever(const QStringList& linhas, const QRect& area)
{
    return linhas.join(QStringLiteral(" | ")) + QStringLiteral("; the window at %1,%2 %3x%4")
                                                    .arg(area.x())
                                                    .arg(area.y())
                                                    .arg(area.width())
                                                    .arg(area.height());
}

// The scales that desktops offer, as Qt takes them on X11, where every box is in the X server's pixels.
const QList<double> escalas{1, 1.25, 2};

}  // namespace

class TesteLupa : public QObject {
    Q_OBJECT

    QTemporaryDir pasta;
    QProcessEnvironment ambiente;
    QProcess servidor_x;
    std::unique_ptr<Display, FecharTela> tela;
    QProcess barramento;
    QProcess barramento_acessibilidade;
    QProcess gerenciador_janelas;
    QProcess programa;
    QString janela;

    bool iniciar(QProcess& processo, const QString& comando, const QStringList& argumentos)
    {
        processo.setProcessEnvironment(ambiente);
        processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processo.setStandardOutputFile(QProcess::nullDevice());
        processo.start(comando, argumentos);
        return processo.waitForStarted(espera_ms);
    }

    QString xdotool(const QStringList& argumentos) const
    {
        return executar_cliente(ambiente, QStringLiteral("xdotool"), argumentos, espera_ms);
    }

    // What the client prints of the focused text, a line each.
    QStringList perguntar(const QString& cliente = cliente_atspi) const
    {
        return executar_cliente(ambiente, QStringLiteral(OMBRELIX_PYTHON), {QStringLiteral("-c"), cliente}, espera_ms)
            .split(u'\n');
    }

    // Where the window's top-left corner is on the screen, inside any frame of the window manager's.
    QPoint canto_da_janela() const
    {
        int x = 0;
        int y = 0;
        Window filho = 0;
        XTranslateCoordinates(tela.get(), Window(janela.toULong()), DefaultRootWindow(tela.get()), 0, 0, &x, &y,
                              &filho);
        return {x, y};
    }

    // The window's area on the screen, in the X server's pixels.
    QRect area_da_janela() const
    {
        XWindowAttributes atributos{};
        XGetWindowAttributes(tela.get(), Window(janela.toULong()), &atributos);
        return {canto_da_janela(), QSize(atributos.width, atributos.height)};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(pasta.isValid());
        ambiente = QProcessEnvironment::systemEnvironment();
        for (const char* nome : {"QT_QPA_PLATFORM", "QT_ACCESSIBILITY", "NO_AT_BRIDGE", "AT_SPI_BUS_ADDRESS",
                                 "DBUS_SESSION_BUS_ADDRESS", "GTK_MODULES", "WAYLAND_DISPLAY"}) {
            ambiente.remove(QString::fromUtf8(nome));
        }
        ambiente.insert(QStringLiteral("HOME"), pasta.path());
        ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), pasta.path());

        servidor_x.start(QStringLiteral("Xvfb"),
                         {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("2560x1600x24"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp")});
        QVERIFY2(servidor_x.waitForStarted(), "Xvfb is needed: scripts/install-deps installs it");
        QTRY_VERIFY_WITH_TIMEOUT(servidor_x.canReadLine(), espera_ms);
        ambiente.insert(QStringLiteral("DISPLAY"), u':' + QString::fromUtf8(servidor_x.readLine()).trimmed());
        tela.reset(XOpenDisplay(qPrintable(ambiente.value(QStringLiteral("DISPLAY")))));
        QVERIFY2(tela != nullptr, "could not connect to Xvfb");

        barramento.setProcessEnvironment(ambiente);
        barramento.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                         QStringLiteral("--print-address=1")});
        QVERIFY2(barramento.waitForStarted(), "dbus-daemon is needed: scripts/install-deps screen-reader installs it");
        QTRY_VERIFY_WITH_TIMEOUT(barramento.canReadLine(), espera_ms);
        ambiente.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(barramento.readLine()).trimmed());
        QVERIFY2(iniciar(barramento_acessibilidade, QStringLiteral(LANCADOR_ATSPI),
                         {QStringLiteral("--launch-immediately")}),
                 "at-spi2-core is needed: scripts/install-deps screen-reader installs it");
        QVERIFY(iniciar(gerenciador_janelas, QStringLiteral("openbox"), {}));
    }

    void cleanupTestCase()
    {
        encerrar_processo(gerenciador_janelas, espera_ms);
        encerrar_processo(barramento_acessibilidade, espera_ms);
        encerrar_processo(barramento, espera_ms);
        tela.reset();
        encerrar_processo(servidor_x, espera_ms);
        encerrar_restantes(pasta.path(), espera_ms);
    }

    // The program at `escala`, its window moved away from the screen's corner and focused, the message area
    // with the focus, as the client finds it.
    void abrir(double escala)
    {
        QProcessEnvironment do_programa = ambiente;
        do_programa.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        do_programa.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        do_programa.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(escala));
        programa.setProcessEnvironment(do_programa);
        programa.start(QStringLiteral(OMBRELIX_PROGRAMA), {});
        QVERIFY(programa.waitForStarted(espera_ms));
        janela = xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                          QStringLiteral("Quorvel AI")})
                     .section(u'\n', 0, 0);
        QVERIFY(!janela.isEmpty());
        xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), janela, QStringLiteral("300"),
                 QStringLiteral("200")});
        QTRY_COMPARE_WITH_TIMEOUT(canto_da_janela().x() >= 300, true, espera_ms);
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), janela});
        QTRY_COMPARE_WITH_TIMEOUT(perguntar().size(), 5, espera_ms);
    }

    void cleanup() { encerrar_processo(programa, espera_ms); }

    void a_caixa_do_cursor_no_fim_data();
    void a_caixa_do_cursor_no_fim();
    void a_caixa_do_foco_na_janela_data();
    void a_caixa_do_foco_na_janela();
};

void TesteLupa::a_caixa_do_cursor_no_fim_data()
{
    QTest::addColumn<double>("escala");
    QTest::addColumn<QStringList>("teclas");  // the focus starts in the message area
    QTest::addColumn<QString>("texto");       // typed after the keys
    QTest::addColumn<bool>("na_mesma_fileira");

    for (const double escala : escalas) {
        QTest::addRow("entry field, typing, at %g", escala)
            << escala << QStringList{QStringLiteral("Tab")} << QStringLiteral("tell me more") << true;
        // The transcript ends with a line break: the caret is on the empty line below the greeting.
        QTest::addRow("message area, ctrl+End, at %g", escala)
            << escala << QStringList{QStringLiteral("ctrl+End")} << QString() << false;
    }
}

// A magnifier asks for the box of the character at the caret on each caret move, and passes over an empty
// one: at the end of the text it is the caret's, on the screen and in the window alike, in the window's area.
void TesteLupa::a_caixa_do_cursor_no_fim()
{
    QFETCH(double, escala);
    QFETCH(QStringList, teclas);
    QFETCH(QString, texto);
    QFETCH(bool, na_mesma_fileira);

    abrir(escala);
    if (QTest::currentTestFailed()) {
        return;
    }
    for (const QString& tecla : teclas) {
        xdotool({QStringLiteral("key"), tecla});
    }
    if (!texto.isEmpty()) {
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), texto});
    }
    QStringList linhas;
    // The caret has reached the end once the client finds it there.
    const auto no_fim = [&] {
        linhas = perguntar();
        return linhas.size() == 5 && linhas[0].section(u' ', 0, 0) == linhas[0].section(u' ', 1, 1);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(no_fim(), qPrintable(linhas.join(QStringLiteral(" | "))), espera_ms);
    const QRect na_tela = retangulo(linhas[1]);
    const QRect na_janela = retangulo(linhas[2]);
    const QRect anterior = retangulo(linhas[3]);
    const QRect area = area_da_janela();
    const QString caixas = descrever(linhas, area);

    // The caret is as wide as it is painted, a pixel at each scale's rounding.
    QVERIFY2(!na_tela.isEmpty() && na_tela.width() <= qCeil(escala) + 1, qPrintable(caixas));
    QVERIFY2(area.contains(na_tela) && area.contains(anterior), qPrintable(caixas));
    QCOMPARE(na_janela, na_tela.translated(-canto_da_janela()));
    if (na_mesma_fileira) {
        QVERIFY2(na_tela.top() == anterior.top() && qAbs(na_tela.left() - (anterior.right() + 1)) <= 1,
                 qPrintable(caixas));
    } else {
        QVERIFY2(qAbs(na_tela.top() - (anterior.bottom() + 1)) <= 1, qPrintable(caixas));
    }
}

void TesteLupa::a_caixa_do_foco_na_janela_data()
{
    QTest::addColumn<double>("escala");
    QTest::addColumn<QStringList>("teclas");  // the focus starts in the message area
    QTest::addColumn<QString>("nome");

    for (const double escala : escalas) {
        QTest::addRow("message area at %g", escala) << escala << QStringList{} << QStringLiteral("Conversation");
        QTest::addRow("entry field at %g", escala)
            << escala << QStringList{QStringLiteral("Tab")} << QStringLiteral("Message to Ombrelix");
        QTest::addRow("Enviar at %g", escala)
            << escala << QStringList{QStringLiteral("Tab"), QStringLiteral("Tab")} << QStringLiteral("Enviar");
    }
}

// A magnifier that follows the focus asks for the focused control's box in window coordinates and aims at
// its centre: it is the control's box on the screen, in the window's area, moved by where the window is, with
// the window away from the screen's corner.
void TesteLupa::a_caixa_do_foco_na_janela()
{
    QFETCH(double, escala);
    QFETCH(QStringList, teclas);
    QFETCH(QString, nome);

    abrir(escala);
    if (QTest::currentTestFailed()) {
        return;
    }
    for (const QString& tecla : teclas) {
        xdotool({QStringLiteral("key"), tecla});
    }
    QStringList linhas;
    const auto focado = [&] {
        linhas = perguntar(cliente_do_foco);
        return linhas.size() >= 3 && linhas[0] == nome;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(focado(), qPrintable(linhas.join(QStringLiteral(" | "))), espera_ms);
    const QRect na_tela = retangulo(linhas[1]);
    const QRect na_janela = retangulo(linhas[2]);
    const QRect area = area_da_janela();
    const QString caixas = descrever(linhas, area);

    QVERIFY2(!na_tela.isEmpty() && area.contains(na_tela), qPrintable(caixas));
    QCOMPARE(na_janela, na_tela.translated(-canto_da_janela()));
}

QTEST_GUILESS_MAIN(TesteLupa)
#include "tst_lupa.moc"
