#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
#
# SPDX-License-Identifier: GPL-3.0-or-later

# A Tk text widget doing the transcript's exchange, for the benchmark to set beside the program: a read-only
# view 20 lines tall, two lines appended at its end per exchange, and the event loop run after each.
#   transcricao_tk.py memory LINES MORE    prints the heap bytes that MORE lines take, past LINES of them
#   transcricao_tk.py cpu LINES EXCHANGES  prints the processor seconds of one exchange, past LINES lines
import ctypes
import sys
import time
import tkinter

LINHA_USUARIO = "Voc\u00ea: How are you?\n"
LINHA_RESPOSTA = "Ombrelix: I'm fine! Thank you to ask!\n"


class Mallinfo2(ctypes.Structure):
    _fields_ = [(nome, ctypes.c_size_t) for nome in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks",
                 "keepcost")]


libc = ctypes.CDLL(None)
libc.mallinfo2.restype = Mallinfo2


# As the benchmark counts the program's: what the C heap holds, in its arena and in blocks of their own.
def memoria_em_uso():
    info = libc.mallinfo2()
    return info.uordblks + info.hblkhd


def troca(raiz, texto):
    texto.configure(state="normal")
    texto.insert("end", LINHA_USUARIO)
    texto.insert("end", LINHA_RESPOSTA)
    texto.configure(state="disabled")
    raiz.update()


def main():
    modo, linhas, mais = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    raiz = tkinter.Tk()
    texto = tkinter.Text(raiz, height=20, width=60, wrap="word")
    texto.pack()
    texto.insert("end", "".join(LINHA_USUARIO if i % 2 == 0 else LINHA_RESPOSTA for i in range(linhas)))
    texto.configure(state="disabled")
    raiz.update()
    if modo == "memory":
        antes = memoria_em_uso()
        for _ in range(mais // 2):
            troca(raiz, texto)
        print(memoria_em_uso() - antes)
    else:
        inicio = time.process_time()
        for _ in range(mais):
            troca(raiz, texto)
        print((time.process_time() - inicio) / mais)
    raiz.destroy()


main()
