// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Feeds the reply engine arbitrary text and checks what must hold for every line a person can type.
// The first byte chooses how the rest is read: even for UTF-8, odd for UTF-16.
#include "respostas.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// The blanks, listed again here so that the check does not lean on the code it checks.
constexpr std::u16string_view brancos =
    u"\u0009\u000A\u000B\u000C\u000D\u001C\u001D\u001E\u001F\u0020\u0085\u00A0\u1680\u2000\u2001\u2002\u2003"
    u"\u2004\u2005\u2006\u2007\u2008\u2009\u200A\u2028\u2029\u202F\u205F\u3000";

bool branco(QChar c)
{
    return brancos.find(c.unicode()) != std::u16string_view::npos;
}

QString minusculas_ascii(QString texto)
{
    for (QChar& c : texto) {
        if (c >= u'A' && c <= u'Z') {
            c = QChar(c.unicode() - u'A' + u'a');
        }
    }
    return texto;
}

void exigir(bool condicao)
{
    if (!condicao) {
        std::abort();
    }
}

QString ler(const uint8_t* dados, size_t tamanho)
{
    if (tamanho == 0) {
        return {};
    }
    if ((dados[0] & 1) == 0) {
        return QString::fromUtf8(reinterpret_cast<const char*>(dados + 1), qsizetype(tamanho - 1));
    }
    QString texto(qsizetype((tamanho - 1) / 2), Qt::Uninitialized);
    std::memcpy(texto.data(), dados + 1, size_t(texto.size()) * sizeof(char16_t));
    return texto;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QString texto = ler(dados, tamanho);
    const QString aparado = aparar_brancos(texto);

    // Exactly the blanks at either end go, and nothing else.
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && branco(texto[inicio])) {
        ++inicio;
    }
    while (fim > inicio && branco(texto[fim - 1])) {
        --fim;
    }
    exigir(aparado == texto.mid(inicio, fim - inicio));
    exigir(aparado.isEmpty() || (!branco(aparado.front()) && !branco(aparado.back())));
    exigir(aparar_brancos(aparado) == aparado);

    // Always one of the three replies, by the case rule for A to Z, and always the same one.
    static const QString oi = escolher_resposta(u"hi");
    static const QString como_vai = escolher_resposta(u"How are you?");
    static const QString padrao = escolher_resposta(u"");
    exigir(oi != como_vai && oi != padrao && como_vai != padrao);
    const QString resposta = escolher_resposta(aparado);
    const QString minusculas = minusculas_ascii(aparado);
    const QString esperada = minusculas == u"hi" ? oi : minusculas == u"how are you?" ? como_vai : padrao;
    exigir(resposta == esperada);
    exigir(escolher_resposta(QString(aparado)) == resposta);
    return 0;
}
