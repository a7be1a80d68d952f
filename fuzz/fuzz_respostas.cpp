// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Feeds the reply engine arbitrary text and checks what must hold for every line a person can type.
// The first byte chooses how the rest is read: even for UTF-8, odd for UTF-16.
#include "../tests/comum/textos.h"
#include "respostas.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using textos::branco;
using textos::minusculas_ascii;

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
    exigir(aparado == textos::aparar(texto));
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
