// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The reply engine: the click's handler reads the typed line, trims it, picks one of the three replies
// by comparing it with two known phrases, writes both lines to the transcript and has the reply spoken.
#include "respostas.h"

#include "fala.h"
#include "main.h"

#include <QLineEdit>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Inclusive ranges of UTF-16 code units; every blank lies in the Basic Multilingual Plane.
constexpr std::array<std::pair<char16_t, char16_t>, 10> brancos = {{
    {u'\u0009', u'\u000D'},
    {u'\u001C', u'\u0020'},
    {u'\u0085', u'\u0085'},
    {u'\u00A0', u'\u00A0'},
    {u'\u1680', u'\u1680'},
    {u'\u2000', u'\u200A'},
    {u'\u2028', u'\u2029'},
    {u'\u202F', u'\u202F'},
    {u'\u205F', u'\u205F'},
    {u'\u3000', u'\u3000'},
}};

bool e_branco(QChar caractere)
{
    const char16_t codigo = caractere.unicode();
    return std::any_of(brancos.begin(), brancos.end(),
                       [codigo](const auto& faixa) { return faixa.first <= codigo && codigo <= faixa.second; });
}

char16_t minuscula_ascii(QChar caractere)
{
    const char16_t codigo = caractere.unicode();
    return (u'A' <= codigo && codigo <= u'Z') ? char16_t(codigo - u'A' + u'a') : codigo;
}

bool igual_sem_caixa(QStringView a, QStringView b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](QChar x, QChar y) { return minuscula_ascii(x) == minuscula_ascii(y); });
}

constexpr std::array<std::pair<QStringView, QStringView>, 2> regras = {{
    {u"hi", u"Hi, Quorvel! My name is Ombrelix! I'm a virtual assistant! I don't have emotions, so I have to simulate "
            u"them."},
    {u"How are you?", u"I'm fine! Thank you to ask!"},
}};

constexpr QStringView resposta_padrao =
    u"Hi, Quorvel! My name is Ombrelix! I'm fine and you? I'm a virtual assistant! I'm available to reply at any "
    u"time you want! Just call 'Ombrelix' to ask questions and answeres and all!";

constexpr QStringView prefixo_usuario = u"Voc\u00EA: ";
constexpr QStringView prefixo_ombrelix = u"Ombrelix: ";
constexpr QStringView voz_macos = u"Zarvox";

}  // namespace

QString aparar_brancos(QStringView texto)
{
    const auto inicio = std::find_if_not(texto.begin(), texto.end(), e_branco);
    const auto fim = std::find_if_not(texto.rbegin(), std::make_reverse_iterator(inicio), e_branco).base();
    return QStringView(inicio, fim).toString();
}

QString escolher_resposta(QStringView entrada_texto)
{
    for (const auto& [frase, resposta] : regras) {
        if (igual_sem_caixa(entrada_texto, frase)) {
            return resposta.toString();
        }
    }
    return resposta_padrao.toString();
}

void processar_entrada()
{
    const QString entrada_texto = aparar_brancos(entrada->text());
    const QString resposta = escolher_resposta(entrada_texto);
    exibir_mensagem(prefixo_usuario.toString() + entrada_texto);
    exibir_mensagem(prefixo_ombrelix.toString() + resposta);
    falar_resposta(resposta, voz_macos.toString());
}
