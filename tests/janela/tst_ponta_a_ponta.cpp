// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program under a real X server, worked with real X input: pointer clicks, typed keys and
// the close request a window manager sends; and what its window tells the desktop about itself.
#include "fala_gravada.h"
#include "sessao_de_teste.h"
#include "textos.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// After Qt's headers: Xlib defines macros, such as Bool and Status, that Qt's own names would meet.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace {

using textos::resposta_como_vai;
using textos::resposta_oi;

constexpr int espera_ms = 20000;  // a guard against a hang, not a measure of speed

}  // namespace

class TestePontaAPonta : public QObject {
    Q_OBJECT

    QProcess servidor_x;
    QString tela;
    QTemporaryDir pasta;
    QString registro;
    QByteArray caminho_com_gravador;
    QByteArray caminho_original;

    QProcessEnvironment ambiente(const QByteArray& caminho) const
    {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("DISPLAY"), tela);
        ambiente.insert(QStringLiteral("PATH"), QString::fromUtf8(caminho));
        ambiente.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return ambiente;
    }

    // Runs an X client to its end and gives what it printed.
    QString x(const QString& programa, const QStringList& argumentos) const
    {
        return executar_cliente(ambiente(caminho_original), programa, argumentos, espera_ms);
    }

    QString xdotool(const QStringList& argumentos) const { return x(QStringLiteral("xdotool"), argumentos); }

    // Starts the program and waits for its window; gives the window's id.
    QString abrir(QProcess& programa, const QByteArray& caminho) const
    {
        programa.setProcessEnvironment(ambiente(caminho));
        programa.start(QStringLiteral(OMBRELIX_PROGRAMA), {});
        if (!programa.waitForStarted()) {
            return {};
        }
        return xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), QStringLiteral("^Quorvel AI - Kestrune$")})
            .section(u'\n', 0, 0);
    }

    // Clicks at a point given from the window's bottom-left and bottom-right corners, where the
    // input row is: the entry field at its left end, the button at its right end.
    void clicar(const QString& janela, bool no_botao) const
    {
        const QString geometria = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), janela});
        const QRegularExpressionMatch largura = QRegularExpression(QStringLiteral("WIDTH=(\\d+)")).match(geometria);
        const QRegularExpressionMatch altura = QRegularExpression(QStringLiteral("HEIGHT=(\\d+)")).match(geometria);
        QVERIFY(largura.hasMatch() && altura.hasMatch());
        const int x = no_botao ? largura.captured(1).toInt() - 20 : 20;
        const int y = altura.captured(1).toInt() - 22;
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), janela, QString::number(x),
                 QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
    }

    void fechar(QProcess& programa, const QString& janela) const
    {
        QCOMPARE(x(QStringLiteral(FECHAR_JANELA), {janela}), QString());
        QVERIFY(programa.waitForFinished(espera_ms));
        QCOMPARE(programa.exitStatus(), QProcess::NormalExit);
        QCOMPARE(programa.exitCode(), 0);
    }

    int chamadas_terminadas() const
    {
        int terminadas = 0;
        for (const ChamadaFala& chamada : chamadas_gravadas(registro)) {
            terminadas += chamada.terminou ? 1 : 0;
        }
        return terminadas;
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void fala_o_que_responde_e_fecha_com_estado_zero();
    void sem_comando_de_fala_relata_e_continua();
    void anuncia_o_id_e_o_icone();
};

void TestePontaAPonta::initTestCase()
{
    QVERIFY(pasta.isValid());
    // Xvfb picks a free display and writes its number on the descriptor given.
    servidor_x.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY2(servidor_x.waitForStarted(), "Xvfb is needed: scripts/install-deps installs it");
    QTRY_VERIFY_WITH_TIMEOUT(servidor_x.canReadLine(), espera_ms);
    tela = u':' + QString::fromUtf8(servidor_x.readLine()).trimmed();

    caminho_original = qgetenv("PATH");
    registro = pasta.filePath(QStringLiteral("fala.log"));
    instalar_gravador(pasta.path(), registro);
    caminho_com_gravador = qgetenv("PATH");
}

void TestePontaAPonta::cleanupTestCase()
{
    servidor_x.terminate();
    servidor_x.waitForFinished();
}

void TestePontaAPonta::init()
{
    QFile::remove(registro);
}

void TestePontaAPonta::fala_o_que_responde_e_fecha_com_estado_zero()
{
    QProcess programa;
    const QString janela = abrir(programa, caminho_com_gravador);
    QVERIFY(!janela.isEmpty());

    clicar(janela, false);
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("  hi ")});
    clicar(janela, true);
    QTRY_COMPARE_WITH_TIMEOUT(chamadas_terminadas(), 1, espera_ms);

    // Return in the entry field sends nothing: the click after it is the only new call.
    clicar(janela, false);
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("HOW ARE YOU?")});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    clicar(janela, true);
    QTRY_COMPARE_WITH_TIMEOUT(chamadas_terminadas(), 2, espera_ms);

    const QStringList voz = {QStringLiteral("-v"), QStringLiteral("Zarvox")};
    const QList<ChamadaFala> chamadas = chamadas_gravadas(registro);
    QCOMPARE(chamadas.size(), 2);
    QCOMPARE(chamadas[0].argumentos, voz + QStringList{resposta_oi});
    QCOMPARE(chamadas[1].argumentos, voz + QStringList{resposta_como_vai});

    fechar(programa, janela);
    QCOMPARE(QString::fromUtf8(programa.readAllStandardError()).count(QStringLiteral("ombrelix:")), 0);
}

void TestePontaAPonta::sem_comando_de_fala_relata_e_continua()
{
    QTemporaryDir vazia;
    QVERIFY(vazia.isValid());
    QProcess programa;
    const QString janela = abrir(programa, vazia.path().toUtf8());
    QVERIFY(!janela.isEmpty());

    const QString relato = textos::relato_sem_fala(textos::motivo_do_sistema(ENOENT));
    QString erros;
    const auto relatos = [&] {
        erros += QString::fromUtf8(programa.readAllStandardError());
        return erros.count(relato);
    };
    clicar(janela, false);
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("hi")});
    clicar(janela, true);
    QTRY_COMPARE_WITH_TIMEOUT(relatos(), 1, espera_ms);
    QCOMPARE(programa.state(), QProcess::Running);
    clicar(janela, true);
    QTRY_COMPARE_WITH_TIMEOUT(relatos(), 2, espera_ms);
    QCOMPARE(programa.state(), QProcess::Running);

    fechar(programa, janela);
    QVERIFY(chamadas_gravadas(registro).isEmpty());
}

// The desktop matches a window to its launcher by the class in WM_CLASS, and shows the icon in
// _NET_WM_ICON: images of width, height and that many ARGB pixels, one after the other.
void TestePontaAPonta::anuncia_o_id_e_o_icone()
{
    QProcess programa;
    const QString janela = abrir(programa, caminho_com_gravador);
    QVERIFY(!janela.isEmpty());
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> conexao(XOpenDisplay(qPrintable(tela)), XCloseDisplay);
    QVERIFY(conexao != nullptr);
    const auto id_janela = static_cast<Window>(janela.toULong());

    XClassHint classe{};
    QVERIFY(XGetClassHint(conexao.get(), id_janela, &classe) != 0);
    const QString instancia = QString::fromLocal8Bit(classe.res_name);
    const QString nome_classe = QString::fromLocal8Bit(classe.res_class);
    XFree(classe.res_name);
    XFree(classe.res_class);
    QCOMPARE(instancia, QStringLiteral("ombrelix"));
    QCOMPARE(nome_classe, QStringLiteral("org.ombrelix.Ombrelix"));

    Atom tipo = None;
    int formato = 0;
    unsigned long itens = 0;
    unsigned long restante = 0;
    unsigned char* dados = nullptr;
    QCOMPARE(XGetWindowProperty(conexao.get(), id_janela, XInternAtom(conexao.get(), "_NET_WM_ICON", False), 0,
                                1L << 20, False, XA_CARDINAL, &tipo, &formato, &itens, &restante, &dados),
             Success);
    // Xlib gives 32-bit items as longs.
    const QList<unsigned long> icone(reinterpret_cast<const unsigned long*>(dados),
                                     reinterpret_cast<const unsigned long*>(dados) + itens);
    XFree(dados);
    QCOMPARE(formato, 32);
    QCOMPARE(restante, 0UL);

    // The largest image, looked at above the speech bubble, holds the project's opaque blue backdrop.
    qsizetype maior = -1;
    for (qsizetype i = 0; i + 2 <= icone.size(); i += 2 + qsizetype(icone[i] * icone[i + 1])) {
        QVERIFY(icone[i] > 0 && icone[i + 1] > 0 && i + 2 + qsizetype(icone[i] * icone[i + 1]) <= icone.size());
        if (maior < 0 || icone[i] > icone[maior]) {
            maior = i;
        }
    }
    QVERIFY2(maior >= 0, "the window has no icon");
    const unsigned long largura = icone[maior];
    const unsigned long pixel = icone[maior + 2 + qsizetype(largura * (icone[maior + 1] * 12 / 128) + largura / 2)];
    const auto canal = [pixel](int deslocamento) { return (pixel >> deslocamento) & 0xffU; };
    QCOMPARE(canal(24), 0xffUL);
    QVERIFY2(canal(0) > canal(16) + 0x40, qPrintable(QString::number(pixel, 16)));

    fechar(programa, janela);
}

QTEST_GUILESS_MAIN(TestePontaAPonta)
#include "tst_ponta_a_ponta.moc"
