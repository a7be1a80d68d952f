// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "programa_na_concha.h"

#include "gnome_shell.h"
#include "gnome_shell_x11.h"
#include "kwin.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTest>

namespace {

constexpr int espera_ms = SessaoDeAreaDeTrabalho::espera_ms;

// Used only when the caller of abrir passes an empty `titulo`; another program has to bring its
// own title.
const QString titulo_ombrelix = QStringLiteral("Quorvel AI - Kestrune");
const QString id = QStringLiteral("org.ombrelix.Ombrelix");

}  // namespace

void instalar_o_programa(SessaoDeAreaDeTrabalho& sessao, const QString& pasta, QString& prefixo)
{
    // One folder for every run, emptied first: a run never sees what the one before left, and its
    // screenshots and logs stay for a look once it is over.
    sessao.preparar(pasta);
    // QTest's failing macros return only from the function they stand in, so a failure inside
    // preparar has to be looked for here, and again by whoever calls this function.
    if (QTest::currentTestFailed()) {
        return;
    }
    // Set before the install runs, so the caller's `prefixo` holds the path even when the install
    // fails.
    prefixo = sessao.pasta.filePath(QStringLiteral("prefixo"));
    sessao.ambiente = QProcessEnvironment::systemEnvironment();
    // executar gives back an error text, and an empty one means success.
    QVERIFY2(sessao
                 .executar(QStringLiteral(CMAKE_COMMAND), {QStringLiteral("--install"), QStringLiteral(DIRETORIO_BUILD),
                                                           QStringLiteral("--prefix"), prefixo})
                 .isEmpty(),
             "cmake --install failed");
}

void ProgramaNaConcha::instalar(const QString& pasta)
{
    instalar_o_programa(sessao, pasta, prefixo);
    if (QTest::currentTestFailed()) {
        return;
    }
    // A install can succeed without the desktop entry, which the shells need to match the window
    // to the program, so it is checked once here and not in each row.
    QVERIFY(QFile::exists(prefixo + QStringLiteral("/share/applications/") + id + QStringLiteral(".desktop")));
}

QString ProgramaNaConcha::abrir(const QString& nome_concha, double escala_pedida, bool escuro, int duracao,
                                const QString& executavel, const QString& titulo)
{
    // Takes one attempt and the way to undo it: abrir_sessao builds the session, shell and program
    // from nothing, so it can run again after fechar.
    return abrir_ate_tres_vezes(
        [&](bool& nao_iniciou) {
            return abrir_sessao(nome_concha, escala_pedida, escuro, duracao, executavel, titulo, nao_iniciou);
        },
        [this] { fechar(); });
}

// An empty return is not proof of success: it also follows a failed test, so callers check
// QTest::currentTestFailed() next. Text means that the shell gave a reason, and the tests skip the
// row with it.
QString ProgramaNaConcha::abrir_sessao(const QString& nome_concha, double escala_pedida, bool escuro, int duracao,
                                       const QString& executavel, const QString& titulo, bool& nao_iniciou)
{
    sessao.comecar();
    for (const QString& sub :
         {QStringLiteral("home"), QStringLiteral("config"), QStringLiteral("data"), QStringLiteral("cache")}) {
        // mkpath leaves an existing folder as it is, so the old one goes first. With a `rodada` of
        // 3 the new ones are 3-home, 3-config, 3-data and 3-cache.
        QDir(sessao.na_pasta(sub)).removeRecursively();
        sessao.pasta.mkpath(QStringLiteral("%1-%2").arg(sessao.rodada).arg(sub));
    }
    QFile::remove(sessao.registro_fala);

    // A reference, so the inserts change the session's own environment. They come before the
    // buses, shell and program start, as a running process does not see later changes.
    QProcessEnvironment& ambiente = sessao.ambiente;
    ambiente.insert(QStringLiteral("HOME"), sessao.na_pasta(QStringLiteral("home")));
    ambiente.insert(QStringLiteral("XDG_CONFIG_HOME"), sessao.na_pasta(QStringLiteral("config")));
    ambiente.insert(QStringLiteral("XDG_DATA_HOME"), sessao.na_pasta(QStringLiteral("data")));
    ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), sessao.na_pasta(QStringLiteral("cache")));
    // The program's desktop entry and icons first, as a package's are in /usr/share.
    ambiente.insert(QStringLiteral("XDG_DATA_DIRS"), prefixo + QStringLiteral("/share:/usr/local/share:/usr/share"));
    ambiente.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    if (!sessao.iniciar_barramentos()) {
        return {};
    }

    const QString titulo_janela = titulo.isEmpty() ? titulo_ombrelix : titulo;
    if (nome_concha == gnome) {
        concha = std::make_unique<ConchaGnome>(sessao, titulo_janela);
    } else if (nome_concha == gnome_x11) {
        concha = std::make_unique<ConchaGnomeX11>(sessao, titulo_janela);
    } else {
        // Any name other than the two GNOME ones ends up here, not just `kwin`.
        concha = std::make_unique<ConchaKwin>(sessao, titulo_janela);
    }
    QString motivo = concha->abrir(escala_pedida, escuro, nao_iniciou);
    if (!motivo.isEmpty() || QTest::currentTestFailed()) {
        return motivo;
    }

    // An entry {"org.gnome.mutter", "check-alive-timeout", "10000"} runs as: gsettings set
    // org.gnome.mutter check-alive-timeout 10000. The first one to fail ends the row.
    for (const QStringList& ajuste : ajustes) {
        if (const QString erro =
                sessao.executar(QStringLiteral("gsettings"), QStringList{QStringLiteral("set")} + ajuste);
            !erro.isEmpty()) {
            // QFAIL expands to a bare return, which a function returning QString cannot hold,
            // hence the lambda; it leaves only the lambda, so the return below is still needed.
            [&] { QFAIL(qPrintable(erro)); }();
            return {};
        }
    }

    const QString arquivo = executavel.isEmpty() ? prefixo + QStringLiteral("/bin/ombrelix") : executavel;
    if (!sessao.iniciar_programa(programa, arquivo, concha->plataforma(), duracao)) {
        [&] { QFAIL(qPrintable(arquivo + QStringLiteral(" did not start"))); }();
        return {};
    }
    QJsonObject w;
    const bool apareceu = QTest::qWaitFor(
        [&] {
            w = concha->janela();
            // The width in the shell's answer is the sign that it has the window. A program that
            // has exited also ends the wait, rather than using up all of `espera_ms`.
            return w.contains(QStringLiteral("largura")) || programa.state() == QProcess::NotRunning;
        },
        espera_ms);
    // The wait also succeeds when the program exits, so its state is looked at again.
    if (!apareceu || programa.state() == QProcess::NotRunning) {
        const QString falha =
            QStringLiteral("the window did not appear in %1: see %2").arg(nome_concha, sessao.pasta.path());
        [&] { QFAIL(qPrintable(falha)); }();
        return {};
    }
    concha->focar_janela();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(concha->janela()[QStringLiteral("ativa")].toBool(), espera_ms); }();
    return {};
}

void ProgramaNaConcha::fechar()
{
    // Program first, while its shell still runs, then the shell, then the session it was built on.
    // After a row that stopped early `concha` may be null, which reset accepts.
    SessaoDeAreaDeTrabalho::encerrar(programa);
    concha.reset();  // which ends the shell
    sessao.terminar();
}
