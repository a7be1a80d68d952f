// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "invariantes.h"

#include "fala_gravada.h"
#include "main.h"
#include "textos.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
// The message area is either kind of text view; both give what is read here.
#include <QPlainTextEdit>
#include <QTextEdit>

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>

namespace {

// The reply to a trimmed line, as the model works it out.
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

// The view, as a person sees it: which character of the transcript is at its top left. The scroll
// bar's value is no measure of it: it counts lines, and a line count that a change of font (Ctrl and
// the wheel zoom the message area) leaves to be worked out again changes it with the view standing.
int primeiro_visivel()
{
    return caixa_mensagens->cursorForPosition(caixa_mensagens->viewport()->rect().topLeft()).position();
}

}  // namespace

bool sem_processos_filhos()
{
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

void Invariantes::vigiar_janela()
{
    QFile::remove(registro);
    chamadas_vistas = 0;
    tamanho_registro = 0;
    respostas_faladas.clear();
    // The button says it is released just before it says it is clicked; the handler runs on the click,
    // and this, connected after it, sees the click once handled. Between the two is the handler alone.
    QObject::connect(botao_processar, &QPushButton::released, botao_processar, [this] {
        vista_ao_soltar = primeiro_visivel();
        entrada_ao_soltar = entrada->text();
    });
    QObject::connect(botao_processar, &QPushButton::clicked, botao_processar, [this] {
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
}

void Invariantes::janela_mostrada()
{
    esperado = lido_como_texto_simples(textos::saudacao);
    tamanhos = {caixa_mensagens->size(), frame_entrada->size(), entrada->size(), botao_processar->size()};
}

void Invariantes::novo_evento()
{
    entradas_dos_cliques.clear();
    clique_errado.clear();
}

bool Invariantes::verificar(const QString& erros, ModoFala modo, bool fim_da_janela, QString& motivo)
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