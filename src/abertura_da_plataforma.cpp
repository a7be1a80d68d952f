// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Qt reports a display it cannot reach in lines of its own and libwayland in one more, all written before
// it gives up; none of them is wrong, but a person needs the one that says what to do. So they are held in
// a file of their own until QApplication is made: written out then as they came, or replaced by that one
// line when Qt ends the program instead.
#include "abertura_da_plataforma.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The real standard error while it is held, or -1.
int erro_de_verdade = -1;
std::FILE* retidos = nullptr;
QtMessageHandler tratador_anterior = nullptr;

QString variavel(const char* nome)
{
    return QString::fromLocal8Bit(qgetenv(nome));
}

// What was written while held.
QByteArray lido_dos_retidos()
{
    QByteArray texto;
    if (retidos == nullptr) {
        return texto;
    }
    std::fflush(retidos);
    if (std::fseek(retidos, 0, SEEK_SET) == 0) {
        char pedaco[4096];
        for (size_t lido = 0; (lido = std::fread(pedaco, 1, sizeof pedaco, retidos)) > 0;) {
            texto.append(pedaco, static_cast<qsizetype>(lido));
        }
    }
    return texto;
}

// Gives standard error back, and drops what it held.
void devolver_erro()
{
    if (erro_de_verdade >= 0) {
        dup2(erro_de_verdade, STDERR_FILENO);
        close(erro_de_verdade);
        erro_de_verdade = -1;
    }
}

// Between the quotes after `antes`, in Qt's own lines.
QString entre_aspas_depois_de(const QString& texto, QStringView antes)
{
    const qsizetype inicio = texto.indexOf(antes);
    if (inicio < 0) {
        return {};
    }
    const qsizetype nome = inicio + antes.size();
    return texto.mid(nome, texto.indexOf(u'"', nome) - nome);
}

// What is missing, and what to do, from the environment that Qt was given and the lines it wrote.
QString o_que_falta(const QString& avisos, const QString& fatal)
{
    const QString plataforma = variavel("QT_QPA_PLATFORM");
    // A platform asked for by name that Qt does not have.
    const QString sem_plugin = entre_aspas_depois_de(avisos, u"Could not find the Qt platform plugin \"");
    if (!plataforma.isEmpty() && !sem_plugin.isEmpty()) {
        QString linha = QStringLiteral("Qt has no platform \"%1\" (QT_QPA_PLATFORM=%2): ").arg(sem_plugin, plataforma);
        if (sem_plugin.startsWith(u"wayland")) {
            linha += QStringLiteral("install the package qt6-wayland, or ");
        }
        linha += QStringLiteral("unset QT_QPA_PLATFORM");
        const QStringView lista = u"Available platform plugins are: ";
        if (const qsizetype inicio = fatal.indexOf(lista); inicio >= 0) {
            linha += QStringLiteral(", or set it to one of: ") +
                     fatal.mid(inicio + lista.size()).section(u'.', 0, 0).trimmed();
        }
        return linha;
    }

    const bool quer_wayland = plataforma.isEmpty() || plataforma.contains(u"wayland");
    const bool quer_x11 = plataforma.isEmpty() || plataforma.contains(u"xcb");
    if (!quer_wayland && !quer_x11) {
        return QStringLiteral("Qt cannot start its platform \"%1\" (QT_QPA_PLATFORM): unset it, or set it to "
                              "wayland or xcb")
            .arg(plataforma);
    }
    const QString wayland = variavel("WAYLAND_DISPLAY");
    const QString x11 = variavel("DISPLAY");
    QStringList ausentes;
    if (quer_wayland && !wayland.isEmpty()) {
        QString ausente = QStringLiteral("no Wayland compositor answers at WAYLAND_DISPLAY=%1").arg(wayland);
        if (!wayland.startsWith(u'/') && variavel("XDG_RUNTIME_DIR").isEmpty()) {
            ausente += QStringLiteral(" (XDG_RUNTIME_DIR, where it is looked for, is not set)");
        }
        ausentes << ausente;
    }
    if (quer_x11 && !x11.isEmpty()) {
        ausentes << QStringLiteral("no X server answers at DISPLAY=%1").arg(x11);
    }
    if (!ausentes.isEmpty()) {
        return ausentes.join(QStringLiteral(", and ")) +
               QStringLiteral(": start it, or set the variable to a display that runs");
    }
    if (plataforma.isEmpty()) {
        return QStringLiteral("no display to show the window on: neither WAYLAND_DISPLAY nor DISPLAY is set; run "
                              "it in a desktop session, or on an X server of its own with xvfb-run (package xvfb)");
    }
    return QStringLiteral("Qt's platform \"%1\" (QT_QPA_PLATFORM) needs %2, and %3 is not set")
        .arg(plataforma, quer_x11 ? QStringLiteral("an X server") : QStringLiteral("a Wayland compositor"),
             quer_x11 ? QStringLiteral("DISPLAY") : QStringLiteral("WAYLAND_DISPLAY"));
}

void ao_avisar(QtMsgType tipo, const QMessageLogContext& contexto, const QString& mensagem)
{
    if (tipo != QtFatalMsg) {
        // Written where standard error now goes, in Qt's own format, to be written out later.
        const QString linha = qFormatLogMessage(tipo, contexto, mensagem);
        if (!linha.isEmpty()) {
            std::fprintf(stderr, "%s\n", linha.toLocal8Bit().constData());
        }
        return;
    }
    const QString linha =
        QStringLiteral("ombrelix: ") + o_que_falta(QString::fromLocal8Bit(lido_dos_retidos()), mensagem) + u'\n';
    devolver_erro();
    const QByteArray texto = linha.toLocal8Bit();
    // Nothing is left to report a failed write to.
    [[maybe_unused]] const ssize_t escrito = write(STDERR_FILENO, texto.constData(), static_cast<size_t>(texto.size()));
    std::_Exit(1);
}

}  // namespace

void segurar_avisos_da_plataforma()
{
    tratador_anterior = qInstallMessageHandler(ao_avisar);
    // Without a file to hold them in (a full /tmp), or a standard error to give them back to, the lines
    // go out as they come, and only the end is mended.
    std::fflush(stderr);
    retidos = std::tmpfile();
    if (retidos == nullptr) {
        return;
    }
    erro_de_verdade = dup(STDERR_FILENO);
    if (erro_de_verdade < 0 || dup2(fileno(retidos), STDERR_FILENO) < 0) {
        if (erro_de_verdade >= 0) {
            close(erro_de_verdade);
            erro_de_verdade = -1;
        }
        std::fclose(retidos);
        retidos = nullptr;
    }
}

void soltar_avisos_da_plataforma()
{
    const QByteArray texto = lido_dos_retidos();
    devolver_erro();
    if (retidos != nullptr) {
        std::fclose(retidos);
        retidos = nullptr;
    }
    if (!texto.isEmpty()) {
        std::fwrite(texto.constData(), 1, static_cast<size_t>(texto.size()), stderr);
    }
    qInstallMessageHandler(tratador_anterior);
}
