// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window under a storm of seeded random input, as a restless person, a stuck key or a confused tool
// would give it, with what a person must always see checked after every event.
//   OMBRELIX_SEMENTE          the seed; a new one when unset or empty
//   OMBRELIX_MACACO_EVENTOS   how many events; without it, OMBRELIX_MACACO_SEGUNDOS says for how long
//   OMBRELIX_MACACO_SEM       kinds of event to leave out, separated by commas, named as in
//                             tipos_de_evento() below
// Without any of them the run is short and always the same, for the plain suite.
#include "fala_gravada.h"
#include "main.h"
#include "textos.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpontaneKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>
// The message area is either kind of text view; both give what is read here.
#include <QPlainTextEdit>
#include <QTextEdit>

#include <dlfcn.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <limits>
#include <random>

namespace {

using Gerador = std::mt19937_64;

// The run of the plain suite: few events, always the same ones.
constexpr quint64 semente_fixa = 20261216;
constexpr qint64 eventos_fixos = 300;
// A window is closed and made anew after this many events at most, so that no event grows costly.
constexpr int eventos_por_janela = 1500;
constexpr qsizetype transcricao_longa = 400000;
// Past this length the entry field is typed or pasted over, not added to: every key lays all of it out.
constexpr qsizetype entrada_longa = 16000;
constexpr int eventos_lembrados = 30;  // the events printed when the run fails

// ----- The model of what the window must show, written apart from the program's own code.

QString resposta_modelo(const QString& aparado)
{
    const QString minusculo = textos::minusculas_ascii(aparado);
    if (minusculo == u"hi") {
        return textos::resposta_oi;
    }
    if (minusculo == u"how are you?") {
        return textos::resposta_como_vai;
    }
    return textos::resposta_padrao;
}

// The transcript is read back with toPlainText(), which gives text inserted through a text cursor back
// in its own way: CR LF, CR, LF, U+2029 and the frame marks U+FDD0 and U+FDD1 each end a paragraph and
// come back as LF, as U+2028 does, and U+00A0 comes back as a blank. The model is read the same way.
QString lido_como_texto_simples(const QString& texto)
{
    QString lido;
    lido.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t c = texto[i].unicode();
        if (c == u'\r' && i + 1 < texto.size() && texto[i + 1] == u'\n') {
            lido += u'\n';
            ++i;
        } else if (c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1) {
            lido += u'\n';
        } else if (c == 0x00A0) {
            lido += u' ';
        } else {
            lido += texto[i];
        }
    }
    return lido;
}

// ----- Random choices that depend on the seed alone.

int sortear(Gerador& gerador, int menor, int maior)
{
    return menor + int(gerador() % quint64(maior - menor + 1));
}

bool chance(Gerador& gerador, int por_cento)
{
    return sortear(gerador, 1, 100) <= por_cento;
}

// Words in several scripts, and the characters that trip text handling up.
const QStringList pedacos = {
    QStringLiteral("hello"),
    QStringLiteral("Ombrelix"),
    QStringLiteral("olá"),
    QStringLiteral("Você"),
    QStringLiteral("ação"),
    QStringLiteral("naïve"),
    QStringLiteral("Straße"),
    QStringLiteral("İı"),
    QStringLiteral("ﬁ"),
    QStringLiteral("Ωμέγα"),
    QStringLiteral("привет"),
    QStringLiteral("مرحبا"),
    QStringLiteral("שלום"),
    QStringLiteral("नमस्ते"),
    QStringLiteral("สวัสดี"),
    QStringLiteral("你好"),
    QStringLiteral("こんにちは"),
    QStringLiteral("안녕하세요"),
    QStringLiteral("ｈｉ"),
    QStringLiteral("𝔥𝔦"),
    QStringLiteral("😀"),
    QStringLiteral("👍🏽"),
    QStringLiteral("👩‍👩‍👧"),
    QStringLiteral("🇧🇷"),
    QStringLiteral("e\u0301"),
    QStringLiteral("\u0301"),
    QStringLiteral("\u200B"),
    QStringLiteral("\u200D"),
    QStringLiteral("\uFEFF"),
    QStringLiteral("\u200E"),
    QStringLiteral("\u202E"),
    QStringLiteral("\u00AD"),
    QStringLiteral("\uFFFC"),
    QStringLiteral("\uFDD0"),
    QStringLiteral("\uFDD1"),
    QStringLiteral("\uFFFD"),
    QStringLiteral("\r\n"),
    QStringLiteral("'"),
    QStringLiteral("\""),
    QStringLiteral("!"),
    QStringLiteral("?"),
    QStringLiteral("\\"),
    QStringLiteral("%s%n"),
    QStringLiteral("<b>x</b>"),
    QStringLiteral("&amp;"),
    QStringLiteral("$(ls)"),
    QStringLiteral("-v"),
    QStringLiteral("Zarvox"),
};

// Controls, and halves of a surrogate pair standing alone.
constexpr std::array<char16_t, 9> estranhos = {0x0000, 0x0001, 0x0008, 0x001B, 0x007F, 0x009F, 0xD83D, 0xDE00, 0xFFFF};

// The two known phrases, in any letter case.
QString frase_aleatoria(Gerador& gerador)
{
    QString frase = chance(gerador, 50) ? QStringLiteral("hi") : QStringLiteral("How are you?");
    for (QChar& c : frase) {
        if (c.isLetter() && chance(gerador, 50)) {
            c = c.isUpper() ? c.toLower() : c.toUpper();
        }
    }
    return frase;
}

QString pedaco_aleatorio(Gerador& gerador)
{
    switch (sortear(gerador, 0, 9)) {
    case 0:
        return frase_aleatoria(gerador);
    case 1:
    case 2:
        return QString(QChar(textos::brancos[size_t(sortear(gerador, 0, int(textos::brancos.size()) - 1))]));
    case 3:
        return QString(QChar(estranhos[size_t(sortear(gerador, 0, int(estranhos.size()) - 1))]));
    default:
        return pedacos[sortear(gerador, 0, int(pedacos.size()) - 1)];
    }
}

QString texto_aleatorio(Gerador& gerador, int pedacos_no_maximo)
{
    QString texto;
    const int quantos = sortear(gerador, 0, pedacos_no_maximo);
    for (int i = 0; i < quantos; ++i) {
        texto += pedaco_aleatorio(gerador);
    }
    return texto;
}

// One of the phrases between blanks: the lines that get the replies of their own.
QString frase_entre_brancos(Gerador& gerador)
{
    QString antes;
    QString depois;
    for (int i = sortear(gerador, 0, 2); i > 0; --i) {
        antes += QChar(textos::brancos[size_t(sortear(gerador, 0, int(textos::brancos.size()) - 1))]);
    }
    for (int i = sortear(gerador, 0, 2); i > 0; --i) {
        depois += QChar(textos::brancos[size_t(sortear(gerador, 0, int(textos::brancos.size()) - 1))]);
    }
    return antes + frase_aleatoria(gerador) + depois;
}

// A text as it may be printed on one line: controls and invisible characters as escapes, long ones cut.
QString legivel(const QString& texto, qsizetype ate = 48)
{
    QString saida;
    for (qsizetype i = 0; i < texto.size() && i < ate; ++i) {
        const QChar c = texto[i];
        if (c == u' ' || (c.isPrint() && c.category() != QChar::Separator_Space && !c.isSurrogate())) {
            saida += c;
        } else if (c.isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) {
            saida += c;
            saida += texto[++i];
        } else {
            saida += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
        }
    }
    if (texto.size() > ate) {
        saida += QStringLiteral("... (%1 characters)").arg(texto.size());
    }
    return u'"' + saida + u'"';
}

// Where two texts first differ, with a little of each around it.
QString diferenca(const QString& esperado, const QString& visto)
{
    qsizetype i = 0;
    while (i < esperado.size() && i < visto.size() && esperado[i] == visto[i]) {
        ++i;
    }
    const qsizetype de = std::max<qsizetype>(0, i - 20);
    return QStringLiteral("the transcript (%1 characters, %2 expected) differs at character %3: expected %4, found %5")
        .arg(visto.size())
        .arg(esperado.size())
        .arg(i)
        .arg(legivel(esperado.mid(de), 60), legivel(visto.mid(de), 60));
}

QString nome_do_botao(Qt::MouseButton botao)
{
    return botao == Qt::LeftButton    ? QStringLiteral("left")
           : botao == Qt::RightButton ? QStringLiteral("right")
                                      : QStringLiteral("middle");
}

// The view, as a person sees it: which character of the transcript is at its top left. The scroll
// bar's value is no measure of it: it counts lines, and a line count that a change of font (Ctrl and
// the wheel zoom the message area) leaves to be worked out again changes it with the view standing.
int primeiro_visivel()
{
    return caixa_mensagens->cursorForPosition(caixa_mensagens->viewport()->rect().topLeft()).position();
}

// True when this process has no child at all, zombies included.
bool sem_processos_filhos()
{
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// Qt's own messages go to the real standard error, each kind once, so that they never mix with what
// the program writes there.
int erro_real = -1;
QHash<QString, int> mensagens_qt;

void mensagem_qt(QtMsgType tipo, const QMessageLogContext& /*contexto*/, const QString& texto)
{
    int& vezes = mensagens_qt[texto];
    if (++vezes == 1 || tipo == QtFatalMsg) {
        const QByteArray linha = "Qt: " + texto.toUtf8() + '\n';
        [[maybe_unused]] const ssize_t escrito = write(erro_real, linha.constData(), size_t(linha.size()));
    }
    if (tipo == QtFatalMsg) {
        std::abort();
    }
}

// Sanitizer reports go to the real standard error even while an event's own is being captured, so
// that none is lost with the capture. Each sanitizer's runtime keeps its own report file, and each
// loaded library is asked for the setter, which a sanitized build alone has.
void relatorios_dos_sanitizers_em(int descritor)
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t /*tamanho*/, void* dado) {
            if (void* biblioteca =
                    dlopen(info->dlpi_name[0] != 0 ? info->dlpi_name : nullptr, RTLD_LAZY | RTLD_NOLOAD)) {
                using Definir = void (*)(void*);
                if (auto definir = reinterpret_cast<Definir>(dlsym(biblioteca, "__sanitizer_set_report_fd"))) {
                    definir(dado);
                }
                dlclose(biblioteca);
            }
            return 0;
        },
        reinterpret_cast<void*>(intptr_t(descritor)));  // NOLINT(performance-no-int-to-ptr)
}

// The speech command as the monkey leaves it for the next clicks.
enum class ModoFala { gravador, falha, sinal, ausente, sem_permissao };

struct Tecla {
    Qt::Key codigo;
    char texto;  // what the key types without modifiers; 0 for none
};

constexpr std::array<Tecla, 44> teclas = {{
    {Qt::Key_Tab, '\t'},    {Qt::Key_Backtab, 0},   {Qt::Key_Return, '\r'}, {Qt::Key_Enter, '\r'},
    {Qt::Key_Escape, 0x1B}, {Qt::Key_Delete, 0x7F}, {Qt::Key_Backspace, 8}, {Qt::Key_Space, ' '},
    {Qt::Key_Home, 0},      {Qt::Key_End, 0},       {Qt::Key_Left, 0},      {Qt::Key_Right, 0},
    {Qt::Key_Up, 0},        {Qt::Key_Down, 0},      {Qt::Key_PageUp, 0},    {Qt::Key_PageDown, 0},
    {Qt::Key_Insert, 0},    {Qt::Key_Menu, 0},      {Qt::Key_F1, 0},        {Qt::Key_F4, 0},
    {Qt::Key_F10, 0},       {Qt::Key_A, 'a'},       {Qt::Key_C, 'c'},       {Qt::Key_V, 'v'},
    {Qt::Key_X, 'x'},       {Qt::Key_Z, 'z'},       {Qt::Key_Y, 'y'},       {Qt::Key_K, 'k'},
    {Qt::Key_U, 'u'},       {Qt::Key_W, 'w'},       {Qt::Key_E, 'e'},       {Qt::Key_H, 'h'},
    {Qt::Key_I, 'i'},       {Qt::Key_Q, 'q'},       {Qt::Key_0, '0'},       {Qt::Key_Question, '?'},
    {Qt::Key_Shift, 0},     {Qt::Key_Control, 0},   {Qt::Key_Alt, 0},       {Qt::Key_Paste, 0},
    {Qt::Key_Copy, 0},      {Qt::Key_Cut, 0},       {Qt::Key_Undo, 0},      {Qt::Key_unknown, 0},
}};

}  // namespace

class TesteMacaco : public QObject {
    Q_OBJECT

    QTemporaryDir pasta;
    QTemporaryDir pasta_vazia;
    QTemporaryDir pasta_sem_permissao;
    QString registro;
    QByteArray caminho_com_gravador;

    Gerador gerador;
    QStringList sem;  // the kinds of event left out

    // The state of the window being worked, and its model.
    QString esperado;                  // the transcript, as toPlainText() gives it
    QStringList respostas_faladas;     // the reply of every click of this window that had a command to start
    QStringList entradas_dos_cliques;  // the entry field's text at each click of the current event
    int vista_ao_soltar = 0;
    QString entrada_ao_soltar;
    QString clique_errado;  // what a click of the current event changed that it must leave alone
    qsizetype chamadas_vistas = 0;
    qint64 tamanho_registro = 0;
    std::array<QSize, 4> tamanhos;
    ModoFala modo = ModoFala::gravador;
    bool fim_da_janela = false;

    // The pointer as the monkey holds it.
    Qt::MouseButtons botoes;
    QPoint ponteiro;
    int instante = 0;  // the events' own clock, in milliseconds, so that no double click comes by chance

    // Figures of the run, and a digest of its events and transcripts: two runs of one seed give the same.
    qint64 cliques = 0;
    qint64 janelas = 0;
    qint64 teclas_sem_janela = 0;  // keys that found no focused window
    qint64 arrastos_de_texto = 0;  // drags that carried text, in a loop of their own
    QCryptographicHash resumo{QCryptographicHash::Sha1};
    std::deque<QString> ultimos;

    void abrir_janela();
    void fechar_janela();
    QString um_evento();
    bool verificar(const QString& erros, QString& motivo);

    // Real input, handed to Qt as the window system hands it.
    void tecla(QEvent::Type tipo, int codigo, Qt::KeyboardModifiers modificadores, const QString& texto,
               bool repeticao = false);
    void teclar(int codigo, Qt::KeyboardModifiers modificadores, const QString& texto);
    void rato(QEvent::Type tipo, QPoint ponto, Qt::MouseButton botao, Qt::KeyboardModifiers modificadores = {});
    QString soltar_botoes();
    QPoint ponto_aleatorio();

    QString evento_tecla();
    QString evento_texto();
    QString evento_colar();
    QString evento_rato();
    QString evento_duplo_clique();
    QString evento_arrastar();
    QString rodar(bool zoom);
    QString evento_roda();
    QString evento_zoom();
    QString evento_enviar();
    QString evento_redimensionar();
    QString evento_esconder();
    QString evento_fala();
    QString evento_metodo_de_entrada();
    QString evento_acessibilidade();
    QString evento_fechar();

    void por_modo_de_fala(ModoFala novo, int valor);

    // The kinds of event, each with its name, its weight in the draw and whether a hidden window takes it.
    struct TipoDeEvento {
        const char* nome;
        int peso;
        QString (TesteMacaco::*fazer)();
        bool tambem_escondida;
    };
    static const std::array<TipoDeEvento, 15>& tipos_de_evento();

private slots:
    void initTestCase();
    void tempestade_de_eventos();
};

void TesteMacaco::initTestCase()
{
    // Timers are never run between events: what they would do depends on the clock, and a run must
    // replay from its seed alone. This event dispatcher also runs none while a drag ends.
    QCOMPARE(QAbstractEventDispatcher::instance()->metaObject()->className(), "QUnixEventDispatcherQPA");
    QVERIFY(pasta.isValid() && pasta_vazia.isValid() && pasta_sem_permissao.isValid());
    registro = pasta.filePath(QStringLiteral("fala.log"));
    instalar_gravador(pasta.path(), registro);
    caminho_com_gravador = qgetenv("PATH");
    QFile comando(pasta_sem_permissao.filePath(QStringLiteral("say")));
    QVERIFY(comando.open(QIODevice::WriteOnly));
    comando.write("#!/bin/sh\n");
    comando.close();
    QVERIFY(comando.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(sem_processos_filhos());
}

void TesteMacaco::por_modo_de_fala(ModoFala novo, int valor)
{
    modo = novo;
    qunsetenv("OMBRELIX_ESTADO_FALA");
    qunsetenv("OMBRELIX_SINAL_FALA");
    qputenv("PATH", caminho_com_gravador);
    switch (novo) {
    case ModoFala::gravador:
        break;
    case ModoFala::falha:
        qputenv("OMBRELIX_ESTADO_FALA", QByteArray::number(valor));
        break;
    case ModoFala::sinal: {
        const std::array<const char*, 4> sinais = {"KILL", "TERM", "HUP", "USR1"};
        qputenv("OMBRELIX_SINAL_FALA", sinais[size_t(valor) % sinais.size()]);
        break;
    }
    case ModoFala::ausente:
        qputenv("PATH", pasta_vazia.path().toUtf8());
        break;
    case ModoFala::sem_permissao:
        qputenv("PATH", pasta_sem_permissao.path().toUtf8());
        break;
    }
}

void TesteMacaco::abrir_janela()
{
    QFile::remove(registro);
    chamadas_vistas = 0;
    tamanho_registro = 0;
    respostas_faladas.clear();
    fim_da_janela = false;
    ++janelas;

    construir_janela();
    // The button says it is released just before it says it is clicked; the handler runs on the click,
    // and this, connected after it, sees the click once handled. Between the two is the handler alone.
    connect(botao_processar, &QPushButton::released, this, [this] {
        vista_ao_soltar = primeiro_visivel();
        entrada_ao_soltar = entrada->text();
    });
    connect(botao_processar, &QPushButton::clicked, this, [this] {
        entradas_dos_cliques.append(entrada_ao_soltar);
        if (!clique_errado.isEmpty()) {
            return;
        }
        if (primeiro_visivel() != vista_ao_soltar) {
            clique_errado =
                QStringLiteral("a click moved the view: its top showed character %1 of the transcript, then %2")
                    .arg(vista_ao_soltar)
                    .arg(primeiro_visivel());
        } else if (entrada->text() != entrada_ao_soltar) {
            clique_errado = QStringLiteral("a click changed the entry field from %1 to %2")
                                .arg(legivel(entrada_ao_soltar), legivel(entrada->text()));
        }
    });
    janela->show();
    if (!QTest::qWaitForWindowExposed(janela) || !QTest::qWaitForWindowActive(janela)) {
        qFatal("the window was not shown");
    }
    esperado = lido_como_texto_simples(textos::saudacao);
    tamanhos = {caixa_mensagens->size(), frame_entrada->size(), entrada->size(), botao_processar->size()};
}

void TesteMacaco::fechar_janela()
{
    resumo.addData(caixa_mensagens->toPlainText().toUtf8());
    delete janela;
    janela = nullptr;
    botoes = {};
}

void TesteMacaco::tecla(QEvent::Type tipo, int codigo, Qt::KeyboardModifiers modificadores, const QString& texto,
                        bool repeticao)
{
    // Keys go to the focused window, and within it to the focused widget or the open popup.
    if (QWindow* alvo = QGuiApplication::focusWindow()) {
        qt_handleKeyEvent(alvo, tipo, codigo, modificadores, texto, repeticao);
    } else {
        ++teclas_sem_janela;
    }
}

// A key pressed and released with its modifiers held around it, as a keyboard gives it.
void TesteMacaco::teclar(int codigo, Qt::KeyboardModifiers modificadores, const QString& texto)
{
    const std::array<std::pair<Qt::KeyboardModifier, Qt::Key>, 4> ordem = {{{Qt::ShiftModifier, Qt::Key_Shift},
                                                                            {Qt::ControlModifier, Qt::Key_Control},
                                                                            {Qt::AltModifier, Qt::Key_Alt},
                                                                            {Qt::MetaModifier, Qt::Key_Meta}}};
    Qt::KeyboardModifiers seguros;
    for (const auto& [modificador, chave] : ordem) {
        if (modificadores & modificador) {
            tecla(QEvent::KeyPress, chave, seguros, {});
            seguros |= modificador;
        }
    }
    tecla(QEvent::KeyPress, codigo, modificadores, texto);
    tecla(QEvent::KeyRelease, codigo, modificadores, texto);
    for (size_t n = ordem.size(); n-- > 0;) {
        const auto& [modificador, chave] = ordem[n];
        if (modificadores & modificador) {
            tecla(QEvent::KeyRelease, chave, seguros, {});
            seguros &= ~modificador;
        }
    }
}

void TesteMacaco::rato(QEvent::Type tipo, QPoint ponto, Qt::MouseButton botao, Qt::KeyboardModifiers modificadores)
{
    QWindow* alvo = janela->windowHandle();
    if (tipo == QEvent::MouseButtonPress) {
        // A window manager gives the keyboard to the window clicked; a popup keeps it while open.
        if (QGuiApplication::focusWindow() != alvo && QApplication::activePopupWidget() == nullptr) {
            alvo->requestActivate();
        }
        botoes |= botao;
    } else if (tipo == QEvent::MouseButtonRelease) {
        botoes &= ~botao;
    } else {
        botao = Qt::NoButton;
    }
    qt_handleMouseEvent(alvo, ponto, alvo->mapToGlobal(ponto), botoes, botao, tipo, modificadores, instante);
    ponteiro = ponto;
}

QString TesteMacaco::soltar_botoes()
{
    QString descricao;
    for (const Qt::MouseButton botao : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        if (botoes & botao) {
            instante += 1000;
            rato(QEvent::MouseButtonRelease, ponteiro, botao);
            descricao += QStringLiteral(" (first releasing the %1 button)").arg(nome_do_botao(botao));
        }
    }
    return descricao;
}

// Anywhere in the window, or more often within one of its controls.
QPoint TesteMacaco::ponto_aleatorio()
{
    const std::array<QWidget*, 4> alvos = {caixa_mensagens, entrada, botao_processar, janela};
    QWidget* alvo = alvos[size_t(sortear(gerador, 0, 3))];
    const QPoint dentro(sortear(gerador, 0, std::max(0, alvo->width() - 1)),
                        sortear(gerador, 0, std::max(0, alvo->height() - 1)));
    return alvo->mapTo(janela, dentro);
}

Qt::KeyboardModifiers modificadores_aleatorios(Gerador& gerador)
{
    switch (sortear(gerador, 0, 19)) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        return Qt::ControlModifier;
    case 5:
    case 6:
        return Qt::AltModifier;
    case 7:
    case 8:
        return Qt::ShiftModifier;
    case 9:
        return Qt::ControlModifier | Qt::ShiftModifier;
    case 10:
        return Qt::AltModifier | Qt::ShiftModifier;
    case 11:
        return Qt::ControlModifier | Qt::AltModifier;
    case 12:
        return Qt::MetaModifier;
    default:
        return {};
    }
}

QString TesteMacaco::evento_tecla()
{
    const Tecla escolhida = teclas[size_t(sortear(gerador, 0, int(teclas.size()) - 1))];
    const Qt::KeyboardModifiers modificadores = modificadores_aleatorios(gerador);
    // What the key types with these modifiers, as an X11 keyboard gives it.
    QString texto;
    if (escolhida.texto != 0) {
        const char c = escolhida.texto;
        if ((modificadores & Qt::ControlModifier) && 'a' <= c && c <= 'z') {
            texto = QChar(char16_t(c - 'a' + 1));
        } else if ((modificadores & Qt::ShiftModifier) && 'a' <= c && c <= 'z') {
            texto = QChar(char16_t(c - 'a' + 'A'));
        } else {
            texto = QChar(char16_t(c));
        }
    }
    const QString nome = QKeySequence(escolhida.codigo | modificadores).toString();
    switch (sortear(gerador, 0, 9)) {
    case 0:
        tecla(QEvent::KeyPress, escolhida.codigo, modificadores, texto);
        return QStringLiteral("key press %1, left held").arg(nome);
    case 1:
        tecla(QEvent::KeyRelease, escolhida.codigo, modificadores, texto);
        return QStringLiteral("key release %1 alone").arg(nome);
    case 2: {
        const int repeticoes = sortear(gerador, 1, 8);
        tecla(QEvent::KeyPress, escolhida.codigo, modificadores, texto);
        for (int i = 0; i < repeticoes; ++i) {
            tecla(QEvent::KeyPress, escolhida.codigo, modificadores, texto, true);
        }
        tecla(QEvent::KeyRelease, escolhida.codigo, modificadores, texto);
        return QStringLiteral("key %1 held for %2 repeats").arg(nome).arg(repeticoes);
    }
    default:
        teclar(escolhida.codigo, modificadores, texto);
        return QStringLiteral("key %1").arg(nome);
    }
}

QString TesteMacaco::evento_texto()
{
    const bool trocar_tudo = entrada->text().size() > entrada_longa || chance(gerador, 25);
    const QString texto =
        trocar_tudo && chance(gerador, 60) ? frase_entre_brancos(gerador) : texto_aleatorio(gerador, 6);
    if (trocar_tudo) {
        teclar(Qt::Key_A, Qt::ControlModifier, QString(QChar(char16_t(1))));
    }
    // One key a character; a pair of surrogates is one character.
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const qsizetype tamanho =
            texto[i].isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate() ? 2 : 1;
        const QString letra = texto.mid(i, tamanho);
        const char32_t codigo = letra.toUcs4().value(0);
        int chave = int(QChar::toUpper(codigo));
        if (codigo == u' ') {
            chave = Qt::Key_Space;
        }
        teclar(chave, {}, letra);
        i += tamanho - 1;
    }
    return QStringLiteral("type %1%2").arg(trocar_tudo ? QStringLiteral("over all ") : QString(), legivel(texto));
}

QString TesteMacaco::evento_colar()
{
    QString texto;
    const int tipo = sortear(gerador, 0, 19);
    if (tipo < 3) {
        texto = QString();
    } else if (tipo < 4) {
        const int tamanho = sortear(gerador, 4000, int(entrada_longa));
        while (texto.size() < tamanho) {
            texto += pedaco_aleatorio(gerador);
        }
    } else if (tipo < 7) {
        texto = frase_entre_brancos(gerador);
    } else {
        texto = texto_aleatorio(gerador, 8);
    }
    QGuiApplication::clipboard()->setText(texto);
    if (!janela->isVisible()) {
        return QStringLiteral("clipboard set to %1").arg(legivel(texto));
    }
    const bool sobre_tudo = entrada->text().size() > entrada_longa;
    if (sobre_tudo) {
        teclar(Qt::Key_A, Qt::ControlModifier, QString(QChar(char16_t(1))));
    }
    switch (sortear(gerador, 0, 9)) {
    case 0:
        return QStringLiteral("clipboard set to %1").arg(legivel(texto));
    case 1:
    case 2:
        teclar(Qt::Key_Insert, Qt::ShiftModifier, {});
        return QStringLiteral("paste %1 with Shift+Ins%2")
            .arg(legivel(texto), sobre_tudo ? QStringLiteral(" over all") : QString());
    default:
        teclar(Qt::Key_V, Qt::ControlModifier, QString(QChar(char16_t(0x16))));
        return QStringLiteral("paste %1 with Ctrl+V%2")
            .arg(legivel(texto), sobre_tudo ? QStringLiteral(" over all") : QString());
    }
}

Qt::MouseButton botao_aleatorio(Gerador& gerador)
{
    const int escolha = sortear(gerador, 0, 9);
    return escolha < 7 ? Qt::LeftButton : escolha < 9 ? Qt::RightButton : Qt::MiddleButton;
}

QString TesteMacaco::evento_rato()
{
    const QPoint ponto = ponto_aleatorio();
    const Qt::MouseButton botao = botao_aleatorio(gerador);
    const Qt::KeyboardModifiers modificadores =
        chance(gerador, 20) ? modificadores_aleatorios(gerador) : Qt::KeyboardModifiers();
    instante += 1000;
    const auto onde = [&] {
        return QStringLiteral("%1 button at %2,%3").arg(nome_do_botao(botao)).arg(ponto.x()).arg(ponto.y());
    };
    switch (sortear(gerador, 0, 9)) {
    case 0:
    case 1:
        if (botoes & botao) {
            rato(QEvent::MouseButtonRelease, ponto, botao, modificadores);
            return QStringLiteral("mouse release ") + onde();
        }
        rato(QEvent::MouseButtonPress, ponto, botao, modificadores);
        return QStringLiteral("mouse press, held, ") + onde();
    case 2:
    case 3:
        rato(QEvent::MouseMove, ponto, Qt::NoButton, modificadores);
        return QStringLiteral("mouse move to %1,%2").arg(ponto.x()).arg(ponto.y());
    default: {
        const QString antes = soltar_botoes();
        instante += 1000;
        rato(QEvent::MouseButtonPress, ponto, botao, modificadores);
        rato(QEvent::MouseButtonRelease, ponto, botao, modificadores);
        return QStringLiteral("mouse click ") + onde() + antes;
    }
    }
}

QString TesteMacaco::evento_duplo_clique()
{
    const QString antes = soltar_botoes();
    const QPoint ponto = ponto_aleatorio();
    const Qt::MouseButton botao = chance(gerador, 85) ? Qt::LeftButton : botao_aleatorio(gerador);
    const int vezes = chance(gerador, 25) ? 3 : 2;
    instante += 1000;
    for (int i = 0; i < vezes; ++i) {
        ++instante;
        rato(QEvent::MouseButtonPress, ponto, botao);
        rato(QEvent::MouseButtonRelease, ponto, botao);
    }
    return QStringLiteral("mouse %1 clicks of the %2 button at %3,%4%5")
        .arg(vezes)
        .arg(nome_do_botao(botao))
        .arg(ponto.x())
        .arg(ponto.y())
        .arg(antes);
}

QString TesteMacaco::evento_arrastar()
{
    const QString antes = soltar_botoes();
    QPoint de = ponto_aleatorio();
    const QPoint ate = ponto_aleatorio();
    const Qt::MouseButton botao = chance(gerador, 85) ? Qt::LeftButton : botao_aleatorio(gerador);
    const int passos = sortear(gerador, 1, 4);
    // Half the drags first select some text by dragging across it, then drag from the middle of it,
    // so that the text itself is carried. Selecting by a double click would not do: without timers,
    // the next press near it is always the third click, which selects everything instead.
    const bool da_selecao = chance(gerador, 50);
    instante += 1000;
    if (da_selecao) {
        QWidget* campo = chance(gerador, 50) ? entrada : caixa_mensagens->viewport();
        const QPoint inicio(sortear(gerador, 0, campo->width() / 2), sortear(gerador, 0, campo->height() - 1));
        const QPoint fim(inicio.x() + sortear(gerador, 40, campo->width() / 2), inicio.y());
        rato(QEvent::MouseButtonPress, campo->mapTo(janela, inicio), Qt::LeftButton);
        rato(QEvent::MouseMove, campo->mapTo(janela, fim), Qt::NoButton);
        rato(QEvent::MouseButtonRelease, campo->mapTo(janela, fim), Qt::LeftButton);
        de = campo->mapTo(janela, (inicio + fim) / 2);
        instante += 1000;
    }
    rato(QEvent::MouseButtonPress, de, botao);
    bool concluido = false;
    const auto passo = [&](int i) { return de + (ate - de) * i / passos; };
    // A drag of text runs a loop of its own until the button is released: this ends it from there.
    const auto concluir = [&](int depois_de) {
        for (int j = depois_de + 1; j <= passos; ++j) {
            rato(QEvent::MouseMove, passo(j), Qt::NoButton);
        }
        rato(QEvent::MouseButtonRelease, ate, botao);
        concluido = true;
        arrastos_de_texto += QThread::currentThread()->loopLevel() > 0 ? 1 : 0;
    };
    for (int i = 1; i <= passos && !concluido; ++i) {
        const auto concluir_daqui = [&, i] { concluir(i); };
        QMetaObject::invokeMethod(this, concluir_daqui, Qt::QueuedConnection);
        instante += 10;
        rato(QEvent::MouseMove, passo(i), Qt::NoButton);
        QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    }
    if (!concluido) {
        rato(QEvent::MouseButtonRelease, ate, botao);
    }
    return QStringLiteral("drag the %1 button from %2,%3 to %4,%5 in %6 steps%7%8")
        .arg(nome_do_botao(botao))
        .arg(de.x())
        .arg(de.y())
        .arg(ate.x())
        .arg(ate.y())
        .arg(passos)
        .arg(da_selecao ? QStringLiteral(", from the middle of a selection") : QString(), antes);
}

// The wheel, with Control for a kind of its own: it zooms the text of the message area.
QString TesteMacaco::rodar(bool zoom)
{
    const QPoint ponto = ponto_aleatorio();
    const int entalhes = sortear(gerador, -6, 6);
    const bool de_lado = chance(gerador, 15);
    Qt::KeyboardModifiers modificadores =
        chance(gerador, 25) ? modificadores_aleatorios(gerador) : Qt::KeyboardModifiers();
    modificadores.setFlag(Qt::ControlModifier, zoom);
    const QPoint angulo = de_lado ? QPoint(entalhes * 120, 0) : QPoint(0, entalhes * 120);
    QWindow* alvo = janela->windowHandle();
    QWheelEvent roda(ponto, alvo->mapToGlobal(ponto), QPoint(), angulo, botoes, modificadores, Qt::NoScrollPhase,
                     false);
    QSpontaneKeyEvent::setSpontaneous(&roda);
    QCoreApplication::sendEvent(alvo, &roda);
    return QStringLiteral("wheel %1 notches%2 at %3,%4%5")
        .arg(entalhes)
        .arg(de_lado ? QStringLiteral(" sideways") : QString())
        .arg(ponto.x())
        .arg(ponto.y())
        .arg(modificadores ? QStringLiteral(" with ") + QKeySequence(int(modificadores)).toString() : QString());
}

QString TesteMacaco::evento_roda()
{
    return rodar(false);
}

QString TesteMacaco::evento_zoom()
{
    return rodar(true);
}

QString TesteMacaco::evento_enviar()
{
    const QString antes = soltar_botoes();
    const QPoint dentro(sortear(gerador, 0, botao_processar->width() - 1),
                        sortear(gerador, 0, botao_processar->height() - 1));
    const QPoint ponto = botao_processar->mapTo(janela, dentro);
    instante += 1000;
    rato(QEvent::MouseButtonPress, ponto, Qt::LeftButton);
    rato(QEvent::MouseButtonRelease, ponto, Qt::LeftButton);
    return QStringLiteral("click \"Enviar\" at %1,%2 with %3 in the entry field%4")
        .arg(ponto.x())
        .arg(ponto.y())
        .arg(legivel(entrada->text()), antes);
}

QString TesteMacaco::evento_redimensionar()
{
    const QSize tamanho(sortear(gerador, 1, 1200), sortear(gerador, 1, 900));
    janela->resize(tamanho);
    return QStringLiteral("resize to %1x%2").arg(tamanho.width()).arg(tamanho.height());
}

QString TesteMacaco::evento_esconder()
{
    if (janela->isVisible()) {
        const QString antes = soltar_botoes();
        janela->hide();
        return QStringLiteral("hide the window") + antes;
    }
    janela->show();
    return QStringLiteral("show the window");
}

QString TesteMacaco::evento_fala()
{
    const int escolha = sortear(gerador, 0, 9);
    const int valor = sortear(gerador, 1, 255);
    if (escolha < 4) {
        por_modo_de_fala(ModoFala::gravador, 0);
        return QStringLiteral("speech command records and exits with 0");
    }
    if (escolha < 6) {
        por_modo_de_fala(ModoFala::falha, valor);
        return QStringLiteral("speech command exits with %1").arg(valor);
    }
    if (escolha < 7) {
        por_modo_de_fala(ModoFala::sinal, valor);
        return QStringLiteral("speech command ends by signal %1")
            .arg(QString::fromUtf8(qgetenv("OMBRELIX_SINAL_FALA")));
    }
    if (escolha < 9) {
        por_modo_de_fala(ModoFala::ausente, 0);
        return QStringLiteral("no speech command on the search path");
    }
    por_modo_de_fala(ModoFala::sem_permissao, 0);
    return QStringLiteral("speech command not executable");
}

// What an input method gives the focused control: a text being composed, then the text committed.
QString TesteMacaco::evento_metodo_de_entrada()
{
    const QString composto = texto_aleatorio(gerador, 2);
    const QString final = chance(gerador, 30) ? frase_entre_brancos(gerador) : texto_aleatorio(gerador, 3);
    QObject* alvo = QGuiApplication::focusObject();
    if (alvo == nullptr) {
        return QStringLiteral("input method commits %1 with nothing focused").arg(legivel(final));
    }
    QInputMethodEvent composicao(composto, {});
    QCoreApplication::sendEvent(alvo, &composicao);
    QInputMethodEvent entrega;
    entrega.setCommitString(final);
    QCoreApplication::sendEvent(alvo, &entrega);
    return QStringLiteral("input method composes %1 and commits %2 to %3")
        .arg(legivel(composto), legivel(final), alvo->metaObject()->className());
}

// What a screen reader may ask of a control that it says is editable text.
QString TesteMacaco::evento_acessibilidade()
{
    QWidget* alvo = chance(gerador, 50) ? static_cast<QWidget*>(caixa_mensagens) : static_cast<QWidget*>(entrada);
    const QString texto = texto_aleatorio(gerador, 3);
    const int acao = sortear(gerador, 0, 2);
    const int de = sortear(gerador, 0, 400);
    const int ate = de + sortear(gerador, 0, 40);
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(alvo);
    QAccessibleEditableTextInterface* edicao = interface != nullptr ? interface->editableTextInterface() : nullptr;
    QAccessibleTextInterface* leitura = interface != nullptr ? interface->textInterface() : nullptr;
    const QString nome = alvo->accessibleName();
    if (edicao == nullptr || leitura == nullptr) {
        return QStringLiteral("screen reader finds no editable text in \"%1\"").arg(nome);
    }
    // Within the text: a screen reader asks only for what it was told is there.
    const int fim = leitura->characterCount();
    const int inicio_dentro = std::min(de, fim);
    const int fim_dentro = std::min(ate, fim);
    switch (acao) {
    case 0:
        edicao->insertText(inicio_dentro, texto);
        return QStringLiteral("screen reader inserts %1 at %2 of \"%3\"")
            .arg(legivel(texto))
            .arg(inicio_dentro)
            .arg(nome);
    case 1:
        edicao->deleteText(inicio_dentro, fim_dentro);
        return QStringLiteral("screen reader deletes %1 to %2 of \"%3\"").arg(inicio_dentro).arg(fim_dentro).arg(nome);
    default:
        edicao->replaceText(inicio_dentro, fim_dentro, texto);
        return QStringLiteral("screen reader replaces %1 to %2 of \"%3\" with %4")
            .arg(inicio_dentro)
            .arg(fim_dentro)
            .arg(nome, legivel(texto));
    }
}

// A close request, sometimes arriving while a reply is being spoken: it is handled once the click is.
QString TesteMacaco::evento_fechar()
{
    const bool durante_resposta = janela->isVisible() && chance(gerador, 50);
    const QString antes = soltar_botoes();
    // As the window system brings it: a close event to the window, delivered once the click is handled.
    QMetaObject::invokeMethod(
        janela,
        [] {
            QCloseEvent pedido;
            QSpontaneKeyEvent::setSpontaneous(&pedido);
            QCoreApplication::sendEvent(janela->windowHandle(), &pedido);
        },
        Qt::QueuedConnection);
    if (durante_resposta) {
        const QPoint ponto = botao_processar->mapTo(janela, botao_processar->rect().center());
        instante += 1000;
        rato(QEvent::MouseButtonPress, ponto, Qt::LeftButton);
        rato(QEvent::MouseButtonRelease, ponto, Qt::LeftButton);
    }
    fim_da_janela = true;
    return QStringLiteral("close request%1%2")
        .arg(durante_resposta ? QStringLiteral(" while \"Enviar\" is clicked with %1 in the entry field")
                                    .arg(legivel(entrada->text()))
                              : QString(),
             antes);
}

const std::array<TesteMacaco::TipoDeEvento, 15>& TesteMacaco::tipos_de_evento()
{
    static const std::array<TipoDeEvento, 15> tipos = {{
        {"key", 24, &TesteMacaco::evento_tecla, false},
        {"text", 12, &TesteMacaco::evento_texto, false},
        {"paste", 7, &TesteMacaco::evento_colar, true},
        {"mouse", 14, &TesteMacaco::evento_rato, false},
        {"double-click", 5, &TesteMacaco::evento_duplo_clique, false},
        {"drag", 7, &TesteMacaco::evento_arrastar, false},
        {"wheel", 4, &TesteMacaco::evento_roda, false},
        {"zoom", 1, &TesteMacaco::evento_zoom, false},
        {"send", 10, &TesteMacaco::evento_enviar, false},
        {"resize", 2, &TesteMacaco::evento_redimensionar, true},
        {"hide", 1, &TesteMacaco::evento_esconder, true},
        {"speech", 3, &TesteMacaco::evento_fala, true},
        {"input-method", 2, &TesteMacaco::evento_metodo_de_entrada, false},
        {"accessibility", 1, &TesteMacaco::evento_acessibilidade, false},
        {"close", 0, &TesteMacaco::evento_fechar, true},  // drawn apart, below
    }};
    return tipos;
}

QString TesteMacaco::um_evento()
{
    const auto& tipos = tipos_de_evento();
    // A hidden window takes only what needs no pointer or keyboard, and is shown again soon.
    const bool visivel = janela->isVisible();
    int total = 0;
    for (const TipoDeEvento& tipo : tipos) {
        if ((visivel || tipo.tambem_escondida) && !sem.contains(QLatin1String(tipo.nome))) {
            total += tipo.peso * (!visivel && tipo.fazer == &TesteMacaco::evento_esconder ? 8 : 1);
        }
    }
    if (!sem.contains(QStringLiteral("close")) && sortear(gerador, 0, 399) == 0) {
        return (this->*tipos.back().fazer)();
    }
    int sorteado = sortear(gerador, 0, std::max(0, total - 1));
    for (const TipoDeEvento& tipo : tipos) {
        if ((visivel || tipo.tambem_escondida) && !sem.contains(QLatin1String(tipo.nome))) {
            sorteado -= tipo.peso * (!visivel && tipo.fazer == &TesteMacaco::evento_esconder ? 8 : 1);
            if (sorteado < 0) {
                return (this->*tipo.fazer)();
            }
        }
    }
    return QStringLiteral("nothing");
}

bool TesteMacaco::verificar(const QString& erros, QString& motivo)
{
    const bool sem_comando = modo == ModoFala::ausente || modo == ModoFala::sem_permissao;
    // Each click of this event adds the pair the model works out from the entry field's text at it.
    for (const QString& texto : entradas_dos_cliques) {
        const QString aparado = textos::aparar(texto);
        const QString resposta = resposta_modelo(aparado);
        esperado += lido_como_texto_simples(textos::troca(aparado, resposta));
        if (!sem_comando) {
            respostas_faladas.append(resposta);
        }
    }
    const auto cliques_agora = qsizetype(entradas_dos_cliques.size());
    cliques += cliques_agora;

    const QString visto = caixa_mensagens->toPlainText();
    if (visto != esperado) {
        motivo = diferenca(esperado, visto);
        return false;
    }
    if (!clique_errado.isEmpty()) {
        motivo = clique_errado;
        return false;
    }

    // One speech call a click while there is a speech command to start, one report a click without.
    QString relatos;
    if (sem_comando) {
        const QString motivo_relato = textos::motivo_do_sistema(modo == ModoFala::ausente ? ENOENT : EACCES);
        for (qsizetype i = 0; i < cliques_agora; ++i) {
            relatos += textos::relato_sem_fala(motivo_relato);
        }
    }
    if (erros != relatos) {
        motivo = QStringLiteral("%1 clicks wrote %2 on standard error, %3 expected")
                     .arg(cliques_agora)
                     .arg(legivel(erros, 200), legivel(relatos, 200));
        return false;
    }
    const qint64 tamanho = QFileInfo(registro).size();
    if (tamanho != tamanho_registro) {
        tamanho_registro = tamanho;
        const QList<ChamadaFala> chamadas = chamadas_gravadas(registro);
        const qsizetype novas = chamadas.size() - chamadas_vistas;
        if (novas != (sem_comando ? 0 : cliques_agora)) {
            motivo = QStringLiteral("%1 clicks made %2 speech calls").arg(cliques_agora).arg(novas);
            return false;
        }
        for (qsizetype i = chamadas_vistas; i < chamadas.size(); ++i) {
            const QStringList argumentos{QStringLiteral("-v"), QStringLiteral("Zarvox"), respostas_faladas.value(i)};
            if (chamadas[i].argumentos != argumentos || !chamadas[i].terminou) {
                motivo = QStringLiteral("speech call %1 had %2 and %3 before the click returned")
                             .arg(i)
                             .arg(legivel(chamadas[i].argumentos.join(u'|'), 200),
                                  chamadas[i].terminou ? QStringLiteral("ended") : QStringLiteral("had not ended"));
                return false;
            }
        }
        chamadas_vistas = chamadas.size();
    } else if (!sem_comando && cliques_agora > 0) {
        motivo = QStringLiteral("%1 clicks made no speech call").arg(cliques_agora);
        return false;
    }
    if (!sem_processos_filhos()) {
        motivo = QStringLiteral("a child process was left behind");
        return false;
    }
    const std::array<QSize, 4> agora = {caixa_mensagens->size(), frame_entrada->size(), entrada->size(),
                                        botao_processar->size()};
    if (agora != tamanhos) {
        motivo = QStringLiteral("the controls' sizes changed: message area %1x%2, entry field %3x%4, button %5x%6")
                     .arg(agora[0].width())
                     .arg(agora[0].height())
                     .arg(agora[2].width())
                     .arg(agora[2].height())
                     .arg(agora[3].width())
                     .arg(agora[3].height());
        return false;
    }
    if (fim_da_janela && janela->isVisible()) {
        motivo = QStringLiteral("the close request left the window open");
        return false;
    }
    return true;
}

void TesteMacaco::tempestade_de_eventos()
{
    const QByteArray semente_dada = qgetenv("OMBRELIX_SEMENTE");
    const QByteArray eventos_dados = qgetenv("OMBRELIX_MACACO_EVENTOS");
    const QByteArray segundos_dados = qgetenv("OMBRELIX_MACACO_SEGUNDOS");
    sem = QString::fromUtf8(qgetenv("OMBRELIX_MACACO_SEM")).split(u',', Qt::SkipEmptyParts);
    for (const QString& nome : sem) {
        const auto& tipos = tipos_de_evento();
        if (std::none_of(tipos.begin(), tipos.end(),
                         [&](const TipoDeEvento& tipo) { return nome == QLatin1String(tipo.nome); })) {
            QFAIL(qPrintable(QStringLiteral("no kind of event is called %1").arg(nome)));
        }
    }
    const bool curta = semente_dada.isEmpty() && eventos_dados.isEmpty() && segundos_dados.isEmpty();
    const quint64 semente = curta                    ? semente_fixa
                            : semente_dada.isEmpty() ? QRandomGenerator::system()->generate64()
                                                     : semente_dada.toULongLong();
    const qint64 eventos_max = curta ? eventos_fixos : eventos_dados.toLongLong();
    const qint64 milissegundos = qint64(segundos_dados.isEmpty() ? 5.0 : segundos_dados.toDouble() * 1000);
    std::printf("monkey: seed %llu, %s\n", static_cast<unsigned long long>(semente),
                eventos_max > 0 ? qPrintable(QStringLiteral("%1 events").arg(eventos_max))
                                : qPrintable(QStringLiteral("%1 seconds").arg(double(milissegundos) / 1000)));
    std::fflush(stdout);
    gerador.seed(semente);

    erro_real = dup(STDERR_FILENO);
    relatorios_dos_sanitizers_em(erro_real);
    const QtMessageHandler anterior = qInstallMessageHandler(mensagem_qt);

    por_modo_de_fala(ModoFala::gravador, 0);
    abrir_janela();
    QElapsedTimer relogio;
    relogio.start();
    qint64 numero = 0;
    int na_janela = 0;
    qint64 mais_lento = 0;
    QString evento_mais_lento;
    QString motivo;
    bool falhou = false;
    while (eventos_max > 0 ? numero < eventos_max : relogio.elapsed() < milissegundos) {
        ++numero;
        ++na_janela;
        entradas_dos_cliques.clear();
        clique_errado.clear();
        QString descricao;
        const qint64 comeco = relogio.nsecsElapsed();
        const QString erros = capturar_erros([&] {
            const bool cheia = na_janela >= eventos_por_janela || esperado.size() > transcricao_longa;
            descricao = cheia ? evento_fechar() : um_evento();
            // What the events posted is delivered, the window system's replies included; timers are not run.
            QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        resumo.addData(descricao.toUtf8());
        if (const qint64 duracao = relogio.nsecsElapsed() - comeco; duracao > mais_lento) {
            mais_lento = duracao;
            evento_mais_lento = QStringLiteral("%1 %2").arg(numero).arg(descricao);
        }
        ultimos.push_back(QStringLiteral("%1 %2").arg(numero).arg(descricao));
        if (ultimos.size() > eventos_lembrados) {
            ultimos.pop_front();
        }
        if (!verificar(erros, motivo)) {
            falhou = true;
            break;
        }
        if (fim_da_janela) {
            fechar_janela();
            abrir_janela();
            na_janela = 0;
        }
    }
    const double segundos = double(relogio.elapsed()) / 1000;
    qInstallMessageHandler(anterior);
    fechar_janela();

    std::printf("monkey: seed %llu, %lld events, %lld clicks on \"Enviar\", %lld windows, %.1f s, %.1f events/s\n",
                static_cast<unsigned long long>(semente), static_cast<long long>(numero),
                static_cast<long long>(cliques), static_cast<long long>(janelas), segundos,
                segundos > 0 ? double(numero) / segundos : 0.0);
    std::printf("monkey: %lld drags carried text; %lld key events found no focused window; digest of the run %s\n",
                static_cast<long long>(arrastos_de_texto), static_cast<long long>(teclas_sem_janela),
                resumo.result().toHex().constData());
    std::printf("monkey: the slowest event took %.0f ms: %s\n", double(mais_lento) / 1e6,
                qPrintable(evento_mais_lento));
    QStringList ditas = mensagens_qt.keys();
    ditas.sort();
    for (const QString& dita : ditas) {
        std::printf("monkey: Qt said %d times: %s\n", mensagens_qt.value(dita), qPrintable(legivel(dita, 160)));
    }
    if (falhou) {
        std::printf("monkey: FAILED at event %lld of seed %llu: %s\nmonkey: the last events:\n",
                    static_cast<long long>(numero), static_cast<unsigned long long>(semente), qPrintable(motivo));
        for (const QString& evento : ultimos) {
            std::printf("  %s\n", qPrintable(evento));
        }
        std::printf("monkey: replay with: make monkey SEED=%llu MONKEY_EVENTS=%lld%s\n",
                    static_cast<unsigned long long>(semente), static_cast<long long>(numero),
                    sem.isEmpty() ? "" : qPrintable(QStringLiteral(" MONKEY_WITHOUT=") + sem.join(u',')));
    }
    std::fflush(stdout);
    QVERIFY2(!falhou, qPrintable(motivo));
}

int main(int argc, char* argv[])
{
    // The event dispatcher without glib leaves every timer alone once a drag has ended.
    qputenv("QT_NO_GLIB", "1");
    // QtTest ends a test function after five minutes, taking it for hung; a long run is given its
    // length and ten minutes more, and a run of a count of events a second for each.
    const qint64 segundos = qEnvironmentVariableIntValue("OMBRELIX_MACACO_SEGUNDOS");
    const qint64 eventos = qEnvironmentVariableIntValue("OMBRELIX_MACACO_EVENTOS");
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT") && (segundos > 0 || eventos > 0)) {
        const qint64 limite = ((eventos > 0 ? eventos : segundos) + 600) * 1000;
        qputenv("QTEST_FUNCTION_TIMEOUT",
                QByteArray::number(std::min<qint64>(limite, std::numeric_limits<int>::max())));
    }
    QApplication aplicacao(argc, argv);
    TesteMacaco teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_macaco.moc"
