// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gnome_shell.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QTest>

#include <cmath>

namespace {

// Drives a headless GNOME Shell by sending it JavaScript and reading JSON back, and takes its
// screenshots over D-Bus. abrir comes first: it writes the settings, starts the shell, gives the
// bus its display, leaves two global functions in the shell and sets the scale. teclar and apontar
// call those functions, so they need abrir to have got that far. The scripts that act on the
// program's window find it by its title. A shell or scale that cannot be had comes back as a
// reason, while other failures go to QtTest.
constexpr int espera_ms = SessaoDeAreaDeTrabalho::espera_ms;

}  // namespace

// The settings are written before the shell starts, so that it comes up with them. An empty result
// alone does not mean success: it is also what a failed test returns, so a caller has to look at
// the test's state too.
QString ConchaGnome::abrir(double escala_pedida, bool escuro, bool& nao_iniciou)
{
    sessao.ambiente.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    sessao.ambiente.insert(QStringLiteral("XDG_SESSION_DESKTOP"), QStringLiteral("gnome"));
    // Fractional scales are mutter's experimental feature, as GNOME's settings panel turns it on.
    const QString gsettings = QStringLiteral("gsettings");
    for (const QStringList& ajuste :
         {QStringList{QStringLiteral("org.gnome.mutter"), QStringLiteral("experimental-features"),
                      QStringLiteral("['scale-monitor-framebuffer']")},
          QStringList{QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"),
                      escuro ? QStringLiteral("prefer-dark") : QStringLiteral("default")}}) {
        const QString erro = sessao.executar(gsettings, QStringList{QStringLiteral("set")} + ajuste);
        if (!erro.isEmpty()) {
            // QFAIL returns without a value, which a function that gives a QString cannot do, so
            // it runs in a lambda and the real return follows.
            [&] { QFAIL(qPrintable(erro + QStringLiteral(" (scripts/install-deps desktop installs gsettings)"))); }();
            return {};
        }
    }

    // iniciar_gnome_shell also gives an empty reason after a QFAIL, so the test's state is asked
    // as well before going on.
    if (QString motivo = iniciar_gnome_shell(nao_iniciou); !motivo.isEmpty() || QTest::currentTestFailed()) {
        return motivo;
    }
    // The services that the bus starts, such as the desktop portal and the accessibility bus, find the
    // shell's display and the session's kind.
    QMap<QString, QString> ativacao;
    // Read only now, since esperar_inicio has just set WAYLAND_DISPLAY. A variable that the
    // session lacks is left out rather than sent empty.
    for (const QString& variavel :
         {QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("DISPLAY"), QStringLiteral("XDG_SESSION_TYPE")}) {
        if (sessao.ambiente.contains(variavel)) {
            ativacao.insert(variavel, sessao.ambiente.value(variavel));
        }
    }
    // The bus method takes a dictionary of strings, a{ss}, and QtDBus marshals the map by its
    // registered type.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    const QDBusMessage atualizado =
        sessao.chamar(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"),
                      {QVariant::fromValue(ativacao)});
    if (atualizado.type() != QDBusMessage::ReplyMessage) {
        [&] { QFAIL(qPrintable(atualizado.errorMessage())); }();
        return {};
    }

    // The shell's own virtual keyboard and pointer.
    QString erro;
    // Each key event is stamped at least 10000 microseconds after the one before, so the times
    // rise even though the loop runs faster than that. Control_L+End sends Control_L down, End
    // down, End up, Control_L up, at t, t+10, t+20 and t+30 ms. The text is walked by code point,
    // so a character outside the basic plane stays one key. The two global functions keep the
    // devices alive after the script ends.
    avaliar(QStringLiteral(R"((() => {
        const {Clutter, GLib} = imports.gi;
        const assento = Clutter.get_default_backend().get_default_seat();
        const teclado = assento.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
        const ponteiro = assento.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
        let tempo = GLib.get_monotonic_time();
        const enviar = (simbolo, estado) => {
            tempo = Math.max(tempo + 10000, GLib.get_monotonic_time());
            teclado.notify_keyval(tempo, simbolo, estado);
        };
        // A chord, such as Control_L+End: each key held in turn, then let go of in the reverse order.
        const tecla = (simbolos) => {
            for (const simbolo of simbolos) enviar(simbolo, Clutter.KeyState.PRESSED);
            for (const simbolo of [...simbolos].reverse()) enviar(simbolo, Clutter.KeyState.RELEASED);
        };
        global._ombrelix_teclar = (nomes, texto) => {
            for (const nome of nomes) tecla(nome.split('+').map(parte => Clutter[`KEY_${parte}`]));
            for (const letra of texto) tecla([Clutter.unicode_to_keysym(letra.codePointAt(0))]);
        };
        global._ombrelix_apontar = (x, y) => ponteiro.notify_absolute_motion(GLib.get_monotonic_time(), x, y);
    })())"),
            &erro);
    if (!erro.isEmpty()) {
        [&] { QFAIL(qPrintable(erro)); }();
        return {};
    }
    return escolher_escala(escala_pedida);
}

// The socket's name is chosen here and handed both to the shell and to the wait, so the display it
// opens is the one the session then uses. A command that cannot be run fails the test; a shell
// that runs but exits or hangs sets nao_iniciou instead.
QString ConchaGnome::iniciar_gnome_shell(bool& nao_iniciou)
{
    // A monitor whose size each scale divides into whole logical pixels (mutter offers only those),
    // with a logical size at 2 no smaller than the screen the window needs.
    // Xwayland is left out: it needs /tmp/.X11-unix, and the checks are made on Wayland.
    const QString soquete = QStringLiteral("ombrelix-gnome");
    if (!iniciar(QStringLiteral("gnome-shell"),
                 {QStringLiteral("--headless"), QStringLiteral("--wayland"), QStringLiteral("--no-x11"),
                  QStringLiteral("--unsafe-mode"), QStringLiteral("--virtual-monitor"),
                  QStringLiteral("%1x%2").arg(tela.width()).arg(tela.height()), QStringLiteral("--wayland-display"),
                  soquete})) {
        [] { QFAIL("GNOME Shell is needed: scripts/install-deps desktop installs it"); }();
        return {};
    }
    return esperar_pronta(soquete, QStringLiteral("GNOME Shell did not start headless"), nao_iniciou);
}

// Polls the shell's own start flag. No answer yet reads as Undefined, which is not equal to false,
// so the wait goes on until the flag is really there and false, or the process exits.
QString ConchaGnome::esperar_pronta(const QString& soquete, const QString& falha, bool& nao_iniciou)
{
    return esperar_inicio(
        [&] { return avaliar(QStringLiteral("Main.layoutManager._startingUp")) == QJsonValue(false); }, falha, soquete,
        nao_iniciou);
}

// The script only sends the D-Bus calls; their callbacks run after it has returned. The outcome is
// therefore left in global._ombrelix_escala and polled from here: null while pending, a number
// once applied, a string when something threw.
QString ConchaGnome::escolher_escala(double escala_pedida)
{
    // The scale, asked of the shell's display configuration as GNOME's settings panel asks: the
    // supported scale nearest to the one wanted.
    QString erro;
    // The reduce keeps the closest scale, and the earlier one on a tie: for 1.3 among 1, 1.25 and
    // 1.5 it goes from 1 to 1.25 and stays there. The serial from GetCurrentState goes back with
    // the new configuration, as mutter refuses one made from an outdated state.
    avaliar(QStringLiteral(R"((() => {
        const {Gio, GLib} = imports.gi;
        const nome = 'org.gnome.Mutter.DisplayConfig', caminho = '/org/gnome/Mutter/DisplayConfig';
        global._ombrelix_escala = null;
        Gio.DBus.session.call(nome, caminho, nome, 'GetCurrentState', null, null, 0, -1, null, (conexao, resultado) => {
            try {
                const [serie, monitores] = conexao.call_finish(resultado).recursiveUnpack();
                const [monitor, modos] = monitores[0];
                const modo = modos.find(m => m[6]['is-current']) ?? modos[0];
                const escala = modo[5].reduce((a, b) => Math.abs(b - %1) < Math.abs(a - %1) ? b : a);
                const configuracao = new GLib.Variant('(uua(iiduba(ssa{sv}))a{sv})',
                    [serie, 1, [[0, 0, escala, 0, true, [[monitor[0], modo[0], {}]]]], {}]);
                conexao.call(nome, caminho, nome, 'ApplyMonitorsConfig', configuracao, null, 0, -1, null,
                    (c, r) => {
                        try { c.call_finish(r); global._ombrelix_escala = escala; }
                        catch (e) { global._ombrelix_escala = String(e); }
                    });
            } catch (e) { global._ombrelix_escala = String(e); }
        });
    })())")
                .arg(escala_pedida),
            &erro);
    if (!erro.isEmpty()) {
        [&] { QFAIL(qPrintable(erro)); }();
        return {};
    }
    // Kept outside the lambda because the last answer polled is examined after the wait.
    QJsonValue aplicada;
    const bool respondeu = QTest::qWaitFor([&] {
        aplicada = avaliar(QStringLiteral("global._ombrelix_escala"));
        return !aplicada.isNull() && !aplicada.isUndefined();
    });
    if (!respondeu) {
        [] { QFAIL("mutter's display configuration did not answer"); }();
        return {};
    }
    // A string is the text of the exception caught in the script, so mutter's refusal becomes a
    // reason, not a failed test.
    if (!aplicada.isDouble()) {
        return QStringLiteral("mutter did not take a scale near %1: %2").arg(escala_pedida).arg(aplicada.toString());
    }
    // The tolerance lets rounded fractions match: 1.333 against 1.3333 differs by 0.0003 and
    // passes, while 1.25 for a wanted 1.3 is off by 0.05 and is given as the reason.
    if (std::abs(aplicada.toDouble() - escala_pedida) > 0.001) {
        return QStringLiteral("mutter's nearest scale to %1 is %2").arg(escala_pedida).arg(aplicada.toDouble());
    }
    // An accepted configuration does not show that the monitor has it yet, so the scale is read
    // back until it matches.
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(
            std::abs(avaliar(QStringLiteral("global.display.get_monitor_scale(0)")).toDouble() - escala_pedida) < 0.001,
            espera_ms);
    }();
    return {};
}
void ConchaGnome::focar_janela()
{
    QString erro;
    // Without a window of that title, find gives undefined and the call on it throws, which fails
    // the test through erro.
    avaliar(QStringLiteral(R"((() => {
        Main.overview.hide();
        const w = global.display.list_all_windows().find(w => w.get_title() === %1);
        w.activate(global.get_current_time());
    })())")
                .arg(em_javascript(titulo)),
            &erro);
    [&] { QVERIFY2(erro.isEmpty(), qPrintable(erro)); }();
    // Keys go to the window only once the overview has gone and let go of the keyboard: while the shell
    // is modal, or an actor of its own has the key focus, they go to the shell, though the window has
    // the focus already.
    [&] {
        // A modalCount that the shell does not expose counts as 0. Key focus on nothing or on the
        // stage itself means that no actor of the shell holds it.
        QTRY_VERIFY_WITH_TIMEOUT(
            avaliar(QStringLiteral(R"((() => !Main.overview.visible && (Main.modalCount ?? 0) === 0 &&
            [null, global.stage].includes(global.stage.key_focus))())")) == QJsonValue(true),
            espera_ms);
    }();
}

// No answer gives Undefined, which callers can tell from a null that the script itself returned.
QJsonValue ConchaGnome::avaliar(const QString& codigo, QString* erro) const
{
    const std::optional<QString> resposta = sessao.avaliar(codigo, erro);
    return resposta ? json(*resposta) : QJsonValue::Undefined;
}

// A missing window makes the script return null, which becomes an empty object. A window without
// an app still gives its frame, with empty strings for the app and icon; busca_icone tells an icon
// that was not found from a shell that could not look it up.
QJsonObject ConchaGnome::janela()
{
    return avaliar(QStringLiteral(R"((() => {
        const {Shell, St} = imports.gi;
        const w = global.display.list_all_windows().find(w => w.get_title() === %1);
        if (!w) return null;
        const app = Shell.WindowTracker.get_default().get_window_app(w);
        const icone = app ? app.get_icon() : null;
        // GNOME Shell 43 has no icon theme of its own to ask.
        const arquivo = icone && St.IconTheme ? St.IconTheme.new().lookup_by_gicon(icone, 48, 0) : null;
        const r = w.get_frame_rect();
        return {app: app ? app.get_id() : '', nome: app ? app.get_name() : '',
                icone: icone ? icone.to_string() : '', busca_icone: !!St.IconTheme,
                arquivo_icone: arquivo ? arquivo.get_filename() : '',
                cliente: w.get_client_type(), ativa: w.has_focus(),
                x: r.x, y: r.y, largura: r.width, altura: r.height};
    })())")
                       .arg(em_javascript(titulo)))
        .toObject();
}

void ConchaGnome::teclar(const QStringList& teclas, const QString& texto)
{
    // A compact JSON array is also a JavaScript literal, so the call reads like
    // global._ombrelix_teclar(["Control_L+End"], "abc").
    const QString nomes =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(teclas)).toJson(QJsonDocument::Compact));
    QString erro;
    // Both texts go into a single arg call, which replaces the two places at once: a "%2" within
    // the keys or the text is left as it is.
    avaliar(QStringLiteral("global._ombrelix_teclar(%1, %2)").arg(nomes, em_javascript(texto)), &erro);
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
}

void ConchaGnome::apontar(int x, int y)
{
    QString erro;
    avaliar(QStringLiteral("global._ombrelix_apontar(%1, %2)").arg(x).arg(y), &erro);
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
}

// Returns once the request is made, without waiting for the window to go; the program may still
// answer it in its own way.
void ConchaGnome::pedir_fechamento()
{
    QString erro;
    avaliar(QStringLiteral(R"((() => {
        const w = global.display.list_all_windows().find(w => w.get_title() === %1);
        w.delete(global.get_current_time());
    })())")
                .arg(em_javascript(titulo)),
            &erro);
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
}

// A question that failed comes back as text, so it cannot be mistaken for a shell that shows no
// dialog.
QString ConchaGnome::sem_resposta()
{
    QString erro;
    const QString visto = sessao.dialogo_sem_resposta(&erro);
    return erro.isEmpty() ? visto : QStringLiteral("no answer from GNOME Shell: ") + erro;
}

// The area is the frame that janela reports at this moment, so a window that moves or resizes
// needs a new call.
QImage ConchaGnome::capturar()
{
    const QJsonObject w = janela();
    const QString arquivo = sessao.na_pasta(QStringLiteral("captura-gnome.png"));
    const QDBusMessage resposta =
        sessao.chamar(QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
                      QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("ScreenshotArea"),
                      {w[QStringLiteral("x")].toInt(), w[QStringLiteral("y")].toInt(),
                       w[QStringLiteral("largura")].toInt(), w[QStringLiteral("altura")].toInt(), false, arquivo});
    // The call can succeed while the shell reports failure in the reply's first value, so both are
    // checked.
    if (resposta.type() != QDBusMessage::ReplyMessage || !resposta.arguments().value(0).toBool()) {
        qWarning().noquote() << "GNOME Shell took no screenshot:" << resposta.errorMessage();
        return {};
    }
    QImage imagem(arquivo);
    // The constructor has already read the pixels into memory, so the file can go.
    QFile::remove(arquivo);
    return imagem;
}

QImage ConchaGnome::capturar_tela()
{
    const QString arquivo = sessao.na_pasta(QStringLiteral("captura-tela.png"));
    const QDBusMessage resposta = sessao.chamar(
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("Screenshot"), {false, false, arquivo});
    // The result is a null image when the call fails or the file cannot be read.
    return resposta.type() == QDBusMessage::ReplyMessage ? QImage(arquivo) : QImage();
}
