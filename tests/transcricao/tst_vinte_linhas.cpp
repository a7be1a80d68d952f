// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The message area as it is painted on the screen: 20 whole lines, and nothing of a 21st, in each style,
// at the desktops' font sizes, before and after the view scrolls. CTest runs it once for each scale that
// desktops offer, which Qt takes from QT_SCALE_FACTOR, on Qt's offscreen platform and on X11, where it
// starts an X server of its own. The pixels read are those of the window's backing store, the ones a
// compositor or an X server is given, as the painting of each change has left them.
#include "main.h"
#include "servidor_x_de_teste.h"
#include "tinta.h"

#include <QApplication>
#include <QBackingStore>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QWheelEvent>
#include <QtMath>

#include <qpa/qplatformbackingstore.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Letters that reach from above the capitals to below the baseline: each line is one unbroken band of ink.
const QString linha_de_tinta = QStringLiteral("|Hgjpqy| %1");

QImage pixels_da_janela()
{
    return janela->backingStore()->handle()->toImage().convertToFormat(QImage::Format_RGB32);
}

// The viewport of the message area in the backing store's device pixels: the rows that reach into it.
QRect viewport_em_pixels(const QImage& imagem)
{
    const QWidget& area = *caixa_mensagens->viewport();
    const qreal escala = janela->devicePixelRatioF();
    const QRectF logico(area.mapTo(janela, QPoint(0, 0)), area.size());
    return QRectF(logico.topLeft() * escala, logico.bottomRight() * escala).toAlignedRect() & imagem.rect();
}

using tinta::descrever;
using tinta::Faixa;

// The runs of rows of the viewport that hold ink: a pixel much darker than the background. The columns of
// the caret, which reaches across its whole line and beyond the bar, are left out.
QList<Faixa> faixas_de_tinta(const QImage& imagem)
{
    QRect area = viewport_em_pixels(imagem);
    area.setLeft(area.left() + qCeil((caixa_mensagens->cursorRect().right() + 2) * janela->devicePixelRatioF()));
    const int fundo = qGray(caixa_mensagens->viewport()->palette().color(QPalette::Base).rgb());
    QList<Faixa> faixas;
    int inicio = -1;
    for (int y = area.top(); y <= area.bottom() + 1; ++y) {
        bool tinta = false;
        const auto* fileira = y <= area.bottom() ? reinterpret_cast<const QRgb*>(imagem.constScanLine(y)) : nullptr;
        for (int x = area.left(); fileira != nullptr && x <= area.right() && !tinta; ++x) {
            tinta = std::abs(qGray(fileira[x]) - fundo) > 96;
        }
        if (tinta && inicio < 0) {
            inicio = y;
        } else if (!tinta && inicio >= 0) {
            faixas.append({inicio - area.top(), y - inicio});
            inicio = -1;
        }
    }
    return faixas;
}

void girar_a_roda(int passos)
{
    QWidget* area = caixa_mensagens->viewport();
    const QPointF centro = QRectF(area->rect()).center();
    QWheelEvent roda(centro, area->mapToGlobal(centro), QPoint(), QPoint(0, -120 * passos), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area, &roda);
}

void descer_pelo_teclado(int linhas)
{
    caixa_mensagens->setFocus();
    for (int i = 0; i < linhas; ++i) {
        QTest::keyClick(caixa_mensagens, Qt::Key_Down);
    }
}

}  // namespace

class TesteVinteLinhas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void vinte_linhas_inteiras_data();
    void vinte_linhas_inteiras();
};

void TesteVinteLinhas::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), qEnvironmentVariable("QT_QPA_PLATFORM"));
}

void TesteVinteLinhas::vinte_linhas_inteiras_data()
{
    QTest::addColumn<QString>("estilo");
    QTest::addColumn<QString>("familia");
    QTest::addColumn<qreal>("pontos");
    QTest::addColumn<QString>("rolagem");

    // Fusion is the style of GNOME and of bare X servers; Windows, with its thinner frame, stands for the rest.
    for (const QString& estilo : {QStringLiteral("Fusion"), QStringLiteral("Windows")}) {
        for (const qreal pontos : {7.0, 9.0, 10.0, 11.0, 16.0, 24.0}) {
            for (const QString& rolagem : {QStringLiteral("none"), QStringLiteral("keys"), QStringLiteral("wheel"),
                                           QStringLiteral("to the end")}) {
                QTest::addRow("%s, DejaVu Sans %g pt, scrolled by %s", qPrintable(estilo), pontos, qPrintable(rolagem))
                    << estilo << QStringLiteral("DejaVu Sans") << pontos << rolagem;
            }
        }
        QTest::addRow("%s, DejaVu Serif 10.5 pt, scrolled by keys", qPrintable(estilo))
            << estilo << QStringLiteral("DejaVu Serif") << 10.5 << QStringLiteral("keys");
    }
}

// Lines come in one at a time and the view is scrolled as a person scrolls it, each change painted before
// the next. What is on the screen then is what a whole new painting gives: a band of ink for each of the
// 20 lines on view, all of one height, and nothing below them.
void TesteVinteLinhas::vinte_linhas_inteiras()
{
    QFETCH(QString, estilo);
    QFETCH(QString, familia);
    QFETCH(qreal, pontos);
    QFETCH(QString, rolagem);

    QApplication::setStyle(QStyleFactory::create(estilo));
    QFont letra(familia);
    letra.setPointSizeF(pontos);
    const auto letra_de_antes = qScopeGuard([antes = QApplication::font()] { QApplication::setFont(antes); });
    QApplication::setFont(letra);
    construir_janela();
    const auto fim = qScopeGuard([] { delete janela; });
    janela->show();
    QVERIFY(QTest::qWaitForWindowExposed(janela));

    caixa_mensagens->clear();  // the greeting's lines hold no bar, and would make bands of their own height
    for (int numero = 1; numero <= 40; ++numero) {
        exibir_mensagem(linha_de_tinta.arg(numero));
        QTest::qWait(1);
    }
    caixa_mensagens->moveCursor(QTextCursor::Start);
    if (rolagem == u"keys") {
        descer_pelo_teclado(27);  // past the 20 lines on view, by seven
    } else if (rolagem == u"wheel") {
        girar_a_roda(2);
    } else if (rolagem == u"to the end") {
        caixa_mensagens->setFocus();
        QTest::keyClick(caixa_mensagens, Qt::Key_End, Qt::ControlModifier);
    }
    QTest::qWait(20);
    const int primeira = caixa_mensagens->cursorForPosition(QPoint(0, 0)).block().blockNumber();
    QVERIFY2(rolagem == u"none" ? primeira == 0 : primeira > 0, qPrintable(QString::number(primeira)));

    const QImage na_tela = pixels_da_janela();
    QCOMPARE(na_tela.width(), qCeil(janela->width() * janela->devicePixelRatioF()));  // in device pixels
    caixa_mensagens->viewport()->repaint();
    const QImage pintura_nova = pixels_da_janela();
    QVERIFY2(na_tela == pintura_nova, "the screen keeps pixels that a new painting does not give");

    const QList<Faixa> faixas = faixas_de_tinta(na_tela);
    // Each line is a paragraph of its own; the transcript ends in an empty one, on view at the end.
    int com_tinta = 0;
    for (QTextBlock bloco = caixa_mensagens->document()->findBlockByNumber(primeira);
         bloco.isValid() && bloco.blockNumber() < primeira + 20; bloco = bloco.next()) {
        com_tinta += bloco.text().isEmpty() ? 0 : 1;
    }
    QCOMPARE(com_tinta, rolagem == u"to the end" ? 19 : 20);
    QVERIFY2(faixas.size() == com_tinta,
             qPrintable(QStringLiteral("%1 bands: %2").arg(faixas.size()).arg(descrever(faixas))));
    int mais_baixa = faixas.first().altura;
    int mais_alta = mais_baixa;
    for (const Faixa& faixa : faixas) {
        mais_baixa = qMin(mais_baixa, faixa.altura);
        mais_alta = qMax(mais_alta, faixa.altura);
    }
    // At a fractional scale one line may start between device pixels and take one row more of antialiasing.
    QVERIFY2(mais_alta - mais_baixa <= 1, qPrintable(descrever(faixas)));
    const Faixa& ultima = faixas.last();
    QVERIFY2(ultima.topo + ultima.altura < viewport_em_pixels(na_tela).height(), qPrintable(descrever(faixas)));
}

int main(int argc, char* argv[])
{
    pid_t servidor_x = 0;
    if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
        // A screen that holds the window whole at 24 points and twice the scale: it keeps within a smaller one.
        servidor_x = iniciar_servidor_x(3840, 2160);
        if (servidor_x == 0) {
            std::fputs("tst_vinte_linhas: Xvfb is needed, and did not start: scripts/install-deps installs it\n",
                       stderr);
            return EXIT_FAILURE;
        }
    }
    int estado = 0;
    {
        QApplication aplicacao(argc, argv);
        TesteVinteLinhas teste;
        estado = QTest::qExec(&teste, argc, argv);
    }
    if (servidor_x != 0) {
        encerrar_servidor_x(servidor_x);
    }
    return estado;
}

#include "tst_vinte_linhas.moc"
