// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "eventos_do_macaco.h"

#include "main.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Past this length the entry field is typed or pasted over, not added to: every key lays all of it out.
constexpr qsizetype entrada_longa = 16000;

// Falls through to "middle" for whatever is neither left nor right, so a caller has to pass one
// real button: a combination or Qt::NoButton would be reported as middle too.
QString nome_do_botao(Qt::MouseButton botao)
{
    return botao == Qt::LeftButton    ? QStringLiteral("left")
           : botao == Qt::RightButton ? QStringLiteral("right")
                                      : QStringLiteral("middle");
}

struct Tecla {
    Qt::Key codigo;
    char texto;  // what the key types without modifiers; 0 for none
};

// Each key has the same chance, since evento_tecla draws an index from 0 to 43. The size is
// written out: a new key needs a larger number here, and a size above the number of entries would
// add zeroed keys without an error.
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

// Twenty equally likely outcomes: Control alone has 5 (25%), Alt and Shift 2 each (10%), the three
// pairs and Meta 1 each (5%), and the remaining 7, from 13 to 19, give no modifier (35%).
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

// Out of ten outcomes, 0 to 6 give the left button, 7 and 8 the right and 9 the middle: 70%, 20%
// and 10%.
Qt::MouseButton botao_aleatorio(Gerador& gerador)
{
    const int escolha = sortear(gerador, 0, 9);
    return escolha < 7 ? Qt::LeftButton : escolha < 9 ? Qt::RightButton : Qt::MiddleButton;
}

}  // namespace

// Compares with the names in the table of tipos_de_evento, exactly and with regard to case.
// "close" is found as well, though its weight there is 0.
bool Macaco::ha_tipo_de_evento(const QString& nome)
{
    const auto& tipos = tipos_de_evento();
    return std::any_of(tipos.begin(), tipos.end(),
                       [&](const TipoDeEvento& tipo) { return nome == QLatin1String(tipo.nome); });
}

// Stores the three values that por_modo_de_fala later puts in PATH, so it has to run before the
// first change of mode. The environment itself is left as it is here.
void Macaco::usar_caminhos_de_fala(const QByteArray& com_gravador, const QString& vazia, const QString& sem_permissao)
{
    caminho_com_gravador = com_gravador;
    pasta_vazia = vazia;
    pasta_sem_permissao = sem_permissao;
}

// The seed fixes the sequence of draws, but not the events by themselves: a kind named in `fora`
// is skipped by um_evento and its weight leaves the total, so the same seed with another list
// gives another run.
void Macaco::semear(quint64 semente, const QStringList& fora)
{
    gerador.seed(semente);
    sem = fora;
}

// Acts through the environment of this process, which programs started afterwards inherit unless
// given one of their own. `valor` is the exit status for `falha` and picks the signal for `sinal`;
// the other modes ignore it.
void Macaco::por_modo_de_fala(ModoFala novo, int valor)
{
    modo = novo;
    // Both variables are cleared and PATH is put back before the new mode sets its own, so that
    // nothing of the previous mode is left: after `falha` and then `gravador`, no exit status
    // remains set.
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
        // The remainder turns any value into an index of the four names: 6 gives 2, which is HUP,
        // and 255 gives 3, which is USR1.
        qputenv("OMBRELIX_SINAL_FALA", sinais[size_t(valor) % sinais.size()]);
        break;
    }
    case ModoFala::ausente:
        // PATH is replaced, not extended: this one folder is then all that is searched for a
        // command given by name, until the next change of mode.
        qputenv("PATH", pasta_vazia.toUtf8());
        break;
    case ModoFala::sem_permissao:
        qputenv("PATH", pasta_sem_permissao.toUtf8());
        break;
    }
}

void Macaco::tecla(QEvent::Type tipo, int codigo, Qt::KeyboardModifiers modificadores, const QString& texto,
                   bool repeticao)
{
    // Keys go to the focused window, and within it to the focused widget or the open popup.
    if (QWindow* alvo = QGuiApplication::focusWindow()) {
        qt_handleKeyEvent(alvo, tipo, codigo, modificadores, texto, repeticao);
    } else {
        // Counts key events, not keystrokes: Ctrl+A through teclar with no window focused adds 4,
        // for the press and release of Control and of A.
        ++teclas_perdidas;
    }
}

// A key pressed and released with its modifiers held around it, as a keyboard gives it.
void Macaco::teclar(int codigo, Qt::KeyboardModifiers modificadores, const QString& texto)
{
    const std::array<std::pair<Qt::KeyboardModifier, Qt::Key>, 4> ordem = {{{Qt::ShiftModifier, Qt::Key_Shift},
                                                                            {Qt::ControlModifier, Qt::Key_Control},
                                                                            {Qt::AltModifier, Qt::Key_Alt},
                                                                            {Qt::MetaModifier, Qt::Key_Meta}}};
    // The modifiers held so far. A modifier's own press carries the state before it and its
    // release the state that still includes it, as X11 reports them. For Ctrl+Shift, Shift is
    // pressed with nothing held and Control with Shift held; then Control is released with both
    // held and Shift with Shift held.
    Qt::KeyboardModifiers seguros;
    for (const auto& [modificador, chave] : ordem) {
        if (modificadores & modificador) {
            tecla(QEvent::KeyPress, chave, seguros, {});
            seguros |= modificador;
        }
    }
    tecla(QEvent::KeyPress, codigo, modificadores, texto);
    tecla(QEvent::KeyRelease, codigo, modificadores, texto);
    // Backwards, so that the modifier pressed last is released first. The test comes before the
    // decrement takes effect in the body, so n goes from 3 to 0 and the unsigned counter ends the
    // loop without being used after it wraps.
    for (size_t n = ordem.size(); n-- > 0;) {
        const auto& [modificador, chave] = ordem[n];
        if (modificadores & modificador) {
            tecla(QEvent::KeyRelease, chave, seguros, {});
            seguros &= ~modificador;
        }
    }
}

// Mouse buttons and moves pass through here, which keeps `botoes` and `ponteiro` in step with what
// the window was told. `ponto` is in the window's coordinates. The time is the caller's to
// advance: Qt tells a double click from two single ones by the time between presses, so separate
// actions move `instante` on by 1000 ms first.
void Macaco::rato(QEvent::Type tipo, QPoint ponto, Qt::MouseButton botao, Qt::KeyboardModifiers modificadores)
{
    QWindow* alvo = janela->windowHandle();
    if (tipo == QEvent::MouseButtonPress) {
        // A window manager gives the keyboard to the window clicked; a popup keeps it while open.
        if (QGuiApplication::focusWindow() != alvo && QApplication::activePopupWidget() == nullptr) {
            alvo->requestActivate();
        }
        // Changed before the event is sent, because Qt expects the state of the buttons to include
        // the one being pressed and to lack the one being released.
        botoes |= botao;
    } else if (tipo == QEvent::MouseButtonRelease) {
        botoes &= ~botao;
    } else {
        // A move is caused by no button, whatever the caller passed. Those held still go along in
        // `botoes`, so a move after a held press is a drag to the control under it.
        botao = Qt::NoButton;
    }
    qt_handleMouseEvent(alvo, ponto, alvo->mapToGlobal(ponto), botoes, botao, tipo, modificadores, instante);
    ponteiro = ponto;
}

// Releases at the pointer's last place what evento_rato may have left held, and returns words for
// the event's description, empty if nothing was held. Events that begin with a press of their own
// call it first, so that they do not press a button that is already down.
QString Macaco::soltar_botoes()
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
QPoint Macaco::ponto_aleatorio()
{
    // Each of the four has a 25% chance. The window is one of them, and a point drawn from it may
    // fall on a control as well, so the controls get more than three quarters of the points.
    const std::array<QWidget*, 4> alvos = {caixa_mensagens, entrada, botao_processar, janela};
    QWidget* alvo = alvos[size_t(sortear(gerador, 0, 3))];
    // The last pixel is at width - 1. The lower bound of 0 keeps the range valid for a control
    // with no width or height, which then gives coordinate 0.
    const QPoint dentro(sortear(gerador, 0, std::max(0, alvo->width() - 1)),
                        sortear(gerador, 0, std::max(0, alvo->height() - 1)));
    return alvo->mapTo(janela, dentro);
}

// Of ten outcomes, one is a press without its release, one a release without its press, one a key
// held down, and seven a full keystroke through teclar. The first three state the modifiers on the
// key's events but send no events for the modifier keys themselves.
QString Macaco::evento_tecla()
{
    const Tecla escolhida = teclas[size_t(sortear(gerador, 0, int(teclas.size()) - 1))];
    const Qt::KeyboardModifiers modificadores = modificadores_aleatorios(gerador);
    // What the key types with these modifiers, as an X11 keyboard gives it.
    QString texto;
    if (escolhida.texto != 0) {
        const char c = escolhida.texto;
        // Control turns a letter into its control code: 'c' gives 3 and 'z' gives 26. It is tested
        // before Shift, so Ctrl+Shift+C gives 3 too. Characters other than letters keep their text
        // under any modifier: Shift+0 still types '0'.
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
        // With 3 repeats the control gets four presses, the last three marked as repeats, and a
        // single release.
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

QString Macaco::evento_texto()
{
    // Past entrada_longa the text is always replaced, which keeps the field from growing without
    // end; below it, one time in four. The length is the entry field's, but the keys go to
    // whatever has the focus, which may be another control.
    const bool trocar_tudo = entrada->text().size() > entrada_longa || chance(gerador, 25);
    const QString texto =
        trocar_tudo && chance(gerador, 60) ? frase_entre_brancos(gerador) : texto_aleatorio(gerador, 6);
    if (trocar_tudo) {
        // Character 1 is what Ctrl+A types on a keyboard, by the same rule as in evento_tecla.
        teclar(Qt::Key_A, Qt::ControlModifier, QString(QChar(char16_t(1))));
    }
    // One key a character; a pair of surrogates is one character.
    for (qsizetype i = 0; i < texto.size(); ++i) {
        // A high surrogate with its low one goes out as a single key of two code units. A
        // surrogate without its partner is sent as it is, one unit long; the bound on i keeps the
        // look ahead within the text.
        const qsizetype tamanho =
            texto[i].isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate() ? 2 : 1;
        const QString letra = texto.mid(i, tamanho);
        const char32_t codigo = letra.toUcs4().value(0);
        // Qt numbers the keys of Latin letters by their capitals: 'a', 0x61, becomes 0x41, which
        // is Qt::Key_A. The case that is typed comes from `letra`, not from the key code, and no
        // Shift is sent for capitals.
        int chave = int(QChar::toUpper(codigo));
        if (codigo == u' ') {
            chave = Qt::Key_Space;
        }
        teclar(chave, {}, letra);
        // The loop adds the last step itself: a pair at 3 moves i to 4 here and to 5 for the next
        // character.
        i += tamanho - 1;
    }
    return QStringLiteral("type %1%2").arg(trocar_tudo ? QStringLiteral("over all ") : QString(), legivel(texto));
}

QString Macaco::evento_colar()
{
    QString texto;
    // Of twenty outcomes, 3 give an empty text, 1 a long one, 3 a phrase from frase_entre_brancos
    // and 13 an ordinary random text.
    const int tipo = sortear(gerador, 0, 19);
    if (tipo < 3) {
        texto = QString();
    } else if (tipo < 4) {
        const int tamanho = sortear(gerador, 4000, int(entrada_longa));
        // Whole pieces are added until the length is reached, so the text may end up past
        // `tamanho` by part of the last piece.
        while (texto.size() < tamanho) {
            texto += pedaco_aleatorio(gerador);
        }
    } else if (tipo < 7) {
        texto = frase_entre_brancos(gerador);
    } else {
        texto = texto_aleatorio(gerador, 8);
    }
    QGuiApplication::clipboard()->setText(texto);
    // The clipboard can be set with the window hidden, but a paste needs the keyboard. This is why
    // the table lets this event through while the window is hidden.
    if (!janela->isVisible()) {
        return QStringLiteral("clipboard set to %1").arg(legivel(texto));
    }
    // Selecting everything first makes the paste replace a text that is already long, where adding
    // up to 16000 characters more each time would let it grow.
    const bool sobre_tudo = entrada->text().size() > entrada_longa;
    if (sobre_tudo) {
        teclar(Qt::Key_A, Qt::ControlModifier, QString(QChar(char16_t(1))));
    }
    // One time in ten the clipboard is left unpasted, two go by Shift+Ins and seven by Ctrl+V,
    // whose control code is 0x16, the 22nd letter.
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

// Two outcomes of ten press or release, two move and six click. A button pressed here stays down
// across later events until this method draws it again or one of them calls soltar_botoes.
QString Macaco::evento_rato()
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
        // A button that is down can only be released, and one that is up only pressed, so the same
        // two outcomes do either one according to `botoes`.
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
        // A second advance, after the one soltar_botoes makes for each button it releases, keeps
        // this press clear of the previous one even when nothing was held.
        instante += 1000;
        rato(QEvent::MouseButtonPress, ponto, botao, modificadores);
        rato(QEvent::MouseButtonRelease, ponto, botao, modificadores);
        return QStringLiteral("mouse click ") + onde() + antes;
    }
    }
}

QString Macaco::evento_duplo_clique()
{
    const QString antes = soltar_botoes();
    const QPoint ponto = ponto_aleatorio();
    const Qt::MouseButton botao = chance(gerador, 85) ? Qt::LeftButton : botao_aleatorio(gerador);
    const int vezes = chance(gerador, 25) ? 3 : 2;
    instante += 1000;
    for (int i = 0; i < vezes; ++i) {
        // Presses 1 ms apart at the same point are what makes Qt count them as double and triple
        // clicks; plain presses are sent, and the double click event is Qt's own doing. The 1000
        // ms before the loop keep the first press from joining an earlier click.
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

QString Macaco::evento_arrastar()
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
        // The selection runs to the right along one row. It starts in the left half and is at most
        // half the width long, so it ends within the field: at a width of 600 it starts at 300 at
        // the latest and ends at 600 at most.
        const QPoint inicio(sortear(gerador, 0, campo->width() / 2), sortear(gerador, 0, campo->height() - 1));
        const QPoint fim(inicio.x() + sortear(gerador, 40, campo->width() / 2), inicio.y());
        rato(QEvent::MouseButtonPress, campo->mapTo(janela, inicio), Qt::LeftButton);
        rato(QEvent::MouseMove, campo->mapTo(janela, fim), Qt::NoButton);
        rato(QEvent::MouseButtonRelease, campo->mapTo(janela, fim), Qt::LeftButton);
        de = campo->mapTo(janela, (inicio + fim) / 2);
        // Without this gap the press that starts the drag could count as a second click and change
        // the selection it is meant to carry.
        instante += 1000;
    }
    rato(QEvent::MouseButtonPress, de, botao);
    bool concluido = false;
    // Evenly spaced points from `de`, which is step 0, to `ate`, which is the last: from x 10 to x
    // 50 in 4 steps, they are 20, 30, 40 and 50.
    const auto passo = [&](int i) { return de + (ate - de) * i / passos; };
    // A drag of text runs a loop of its own until the button is released: this ends it from there.
    const auto concluir = [&](int depois_de) {
        for (int j = depois_de + 1; j <= passos; ++j) {
            rato(QEvent::MouseMove, passo(j), Qt::NoButton);
        }
        rato(QEvent::MouseButtonRelease, ate, botao);
        concluido = true;
        // A loop level above 0 means that this runs inside an event loop, as when a drag of text
        // has started one; the release sent after the for loop below does not count.
        arrastos_com_texto += QThread::currentThread()->loopLevel() > 0 ? 1 : 0;
    };
    for (int i = 1; i <= passos && !concluido; ++i) {
        // Takes i by value, so that the moves made from inside the drag's loop go on from the step
        // that started it.
        const auto concluir_daqui = [&, i] { concluir(i); };
        // Queued before the move, since rato does not return from a move that starts a drag of
        // text until that drag is over. If the drag starts at step 2 of 4, the queued call makes
        // moves 3 and 4 and releases the button, and the loop here then stops.
        QMetaObject::invokeMethod(&contexto, concluir_daqui, Qt::QueuedConnection);
        instante += 10;
        rato(QEvent::MouseMove, passo(i), Qt::NoButton);
        // A call that has not run is taken back before the next step queues its own. It refers to
        // local variables of this method, so one left in the queue would run after they are gone.
        QCoreApplication::removePostedEvents(&contexto, QEvent::MetaCall);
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
QString Macaco::rodar(bool zoom)
{
    const QPoint ponto = ponto_aleatorio();
    const int entalhes = sortear(gerador, -6, 6);
    const bool de_lado = chance(gerador, 15);
    Qt::KeyboardModifiers modificadores =
        chance(gerador, 25) ? modificadores_aleatorios(gerador) : Qt::KeyboardModifiers();
    // Set after the random modifiers, to overrule them: Control may have been drawn for a plain
    // wheel, where it would zoom, or not drawn for a zoom.
    modificadores.setFlag(Qt::ControlModifier, zoom);
    // Qt measures the wheel in eighths of a degree, 120 to a usual notch of 15 degrees: 3 notches
    // give 360 and -2 give -240. A draw of 0 sends an event with no movement.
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

QString Macaco::evento_roda()
{
    return rodar(false);
}

// A kind apart from the plain wheel, so that it has its own weight in the table, 1 against 4, and
// can be left out by name.
QString Macaco::evento_zoom()
{
    return rodar(true);
}

QString Macaco::evento_enviar()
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

QString Macaco::evento_redimensionar()
{
    // The description gives the size asked for; Qt keeps the window within its minimum and maximum
    // sizes, so a request for 1x1 may leave it larger.
    const QSize tamanho(sortear(gerador, 1, 1200), sortear(gerador, 1, 900));
    janela->resize(tamanho);
    return QStringLiteral("resize to %1x%2").arg(tamanho.width()).arg(tamanho.height());
}

QString Macaco::evento_esconder()
{
    if (janela->isVisible()) {
        // Buttons are released while the window can still take the event, so that none stays down
        // in `botoes` through the time it is hidden.
        const QString antes = soltar_botoes();
        janela->hide();
        return QStringLiteral("hide the window") + antes;
    }
    janela->show();
    return QStringLiteral("show the window");
}

QString Macaco::evento_fala()
{
    const int escolha = sortear(gerador, 0, 9);
    // Drawn even for the modes that do not use it, so each speech event takes the same two draws
    // from the generator. It starts at 1 because an exit status of 0 would be a success.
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
        // Read back from the environment, so the description names the signal that
        // por_modo_de_fala chose from `valor`.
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
QString Macaco::evento_metodo_de_entrada()
{
    const QString composto = texto_aleatorio(gerador, 2);
    const QString final = chance(gerador, 30) ? frase_entre_brancos(gerador) : texto_aleatorio(gerador, 3);
    QObject* alvo = QGuiApplication::focusObject();
    if (alvo == nullptr) {
        return QStringLiteral("input method commits %1 with nothing focused").arg(legivel(final));
    }
    QInputMethodEvent composicao(composto, {});
    QCoreApplication::sendEvent(alvo, &composicao);
    // The second event has an empty composition, which ends the one shown by the first, and puts
    // the committed text in its place.
    QInputMethodEvent entrega;
    entrega.setCommitString(final);
    QCoreApplication::sendEvent(alvo, &entrega);
    return QStringLiteral("input method composes %1 and commits %2 to %3")
        .arg(legivel(composto), legivel(final), alvo->metaObject()->className());
}

// What a screen reader may ask of a control that it says is editable text.
QString Macaco::evento_acessibilidade()
{
    QWidget* alvo = chance(gerador, 50) ? static_cast<QWidget*>(caixa_mensagens) : static_cast<QWidget*>(entrada);
    const QString texto = texto_aleatorio(gerador, 3);
    const int acao = sortear(gerador, 0, 2);
    const int de = sortear(gerador, 0, 400);
    // Never before `de`, and equal to it when 0 is drawn, which asks for an empty range.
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
    // Both ends are cut to the length, which keeps their order. In a text of 100 characters, 90 to
    // 120 becomes 90 to 100, and 250 to 270 becomes 100 to 100: an insertion at the end or a
    // deletion of nothing.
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

QString Macaco::evento_fechar()
{
    // A hidden window has no button to click, so the request then goes alone; otherwise half of
    // them come with a click on the send button.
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
    // The close event is already in the queue when the click is made, so any event loop that the
    // click's handling runs can deliver it in the middle of that handling.
    if (durante_resposta) {
        const QPoint ponto = botao_processar->mapTo(janela, botao_processar->rect().center());
        instante += 1000;
        rato(QEvent::MouseButtonPress, ponto, Qt::LeftButton);
        rato(QEvent::MouseButtonRelease, ponto, Qt::LeftButton);
    }
    // Set for the request itself, without waiting for the window to accept or refuse it.
    fim_da_janela = true;
    return QStringLiteral("close request%1%2")
        .arg(durante_resposta ? QStringLiteral(" while \"Enviar\" is clicked with %1 in the entry field")
                                    .arg(legivel(entrada->text()))
                              : QString(),
             antes);
}

// The weights add up to 93, so with a visible window and nothing left out "key" comes 24 times in
// 93. The last field lets a kind through while the window is hidden. "close" has to stay last, as
// um_evento takes it by position, and a change of order changes what a given seed does.
const std::array<Macaco::TipoDeEvento, 15>& Macaco::tipos_de_evento()
{
    static const std::array<TipoDeEvento, 15> tipos = {{
        {"key", 24, &Macaco::evento_tecla, false},
        {"text", 12, &Macaco::evento_texto, false},
        {"paste", 7, &Macaco::evento_colar, true},
        {"mouse", 14, &Macaco::evento_rato, false},
        {"double-click", 5, &Macaco::evento_duplo_clique, false},
        {"drag", 7, &Macaco::evento_arrastar, false},
        {"wheel", 4, &Macaco::evento_roda, false},
        {"zoom", 1, &Macaco::evento_zoom, false},
        {"send", 10, &Macaco::evento_enviar, false},
        {"resize", 2, &Macaco::evento_redimensionar, true},
        {"hide", 1, &Macaco::evento_esconder, true},
        {"speech", 3, &Macaco::evento_fala, true},
        {"input-method", 2, &Macaco::evento_metodo_de_entrada, false},
        {"accessibility", 1, &Macaco::evento_acessibilidade, false},
        {"close", 0, &Macaco::evento_fechar, true},  // drawn apart, below
    }};
    return tipos;
}

QString Macaco::um_evento()
{
    const auto& tipos = tipos_de_evento();
    // A hidden window takes only what needs no pointer or keyboard, and is shown again soon.
    const bool visivel = janela->isVisible();
    int total = 0;
    for (const TipoDeEvento& tipo : tipos) {
        if ((visivel || tipo.tambem_escondida) && !sem.contains(QLatin1String(tipo.nome))) {
            // Hidden, the kinds left are paste 7, resize 2, hide 1 and speech 3. Times 8, the one
            // that shows the window again has 8 of 20, or 40%, at each event.
            total += tipo.peso * (!visivel && tipo.fazer == &Macaco::evento_esconder ? 8 : 1);
        }
    }
    // One event in 400, whether the window is visible or not. When "close" is left out the draw is
    // not made either.
    if (!sem.contains(QStringLiteral("close")) && sortear(gerador, 0, 399) == 0) {
        return (this->*tipos.back().fazer)();
    }
    // Each kind owns as many numbers as its weight, in the order of the table: with all 93, a 30
    // loses 24 to "key", leaving 6, then 12 to "text", which takes it below 0 and is chosen. The
    // condition and weights must match those of the sum above, or some numbers would reach no
    // kind.
    int sorteado = sortear(gerador, 0, std::max(0, total - 1));
    for (const TipoDeEvento& tipo : tipos) {
        if ((visivel || tipo.tambem_escondida) && !sem.contains(QLatin1String(tipo.nome))) {
            sorteado -= tipo.peso * (!visivel && tipo.fazer == &Macaco::evento_esconder ? 8 : 1);
            if (sorteado < 0) {
                return (this->*tipo.fazer)();
            }
        }
    }
    // Reached when the total is 0, with every kind of some weight left out or barred while hidden:
    // the 0 drawn is then not brought below 0 by any of them.
    return QStringLiteral("nothing");
}
