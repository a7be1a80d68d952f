// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "concha.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <utility>

// Ties a shell's process to the object's lifetime and turns text into JavaScript and JSON for
// derived shells. A derived class calls iniciar, then esperar_inicio, which puts the new display
// into the session's environment.
Concha::Concha(SessaoDeAreaDeTrabalho& sessao, QString titulo)
    : sessao(sessao), titulo(std::move(titulo)), registro_concha(sessao.na_pasta(QStringLiteral("concha.log")))
{
}

Concha::~Concha()
{
    SessaoDeAreaDeTrabalho::encerrar(processo_concha);
}

bool Concha::iniciar(const QString& comando, const QStringList& argumentos)
{
    processo_concha.setProcessEnvironment(sessao.ambiente);
    processo_concha.setProcessChannelMode(QProcess::MergedChannels);
    processo_concha.setStandardOutputFile(registro_concha, QIODevice::Append);
    processo_concha.start(comando, argumentos);
    return processo_concha.waitForStarted(SessaoDeAreaDeTrabalho::espera_ms);
}

QString Concha::esperar_inicio(const std::function<bool()>& pronta, const QString& falha, const QString& soquete,
                               bool& nao_iniciou)
{
    const bool a_tempo = QTest::qWaitFor([&] { return pronta() || processo_concha.state() == QProcess::NotRunning; },
                                         SessaoDeAreaDeTrabalho::espera_ms);
    // The wait also ends well when the process exits, so its state is looked at again.
    if (!a_tempo || processo_concha.state() == QProcess::NotRunning) {
        nao_iniciou = true;
        return falha + QStringLiteral(": see ") + registro_concha;
    }
    if (!soquete.isEmpty()) {
        sessao.ambiente.insert(QStringLiteral("WAYLAND_DISPLAY"), soquete);
    }
    return {};
}

QString em_javascript(const QString& texto)
{
    // QJsonDocument holds only an array or object, hence the one-item array: ["a\"b"] without its
    // brackets is the escaped literal "a\"b".
    const QByteArray lista = QJsonDocument(QJsonArray{texto}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(lista.mid(1, lista.size() - 2));
}

QJsonValue json(const QString& texto)
{
    // Brackets let a bare value parse: false becomes [false]. Text that does not parse gives an
    // empty array, whose at(0) is Undefined.
    return QJsonDocument::fromJson(QByteArray("[") + texto.toUtf8() + QByteArray("]")).array().at(0);
}
