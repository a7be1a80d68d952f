// SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What screen readers and magnifiers read of the entry field, with a box for the caret after its last
// character, which a magnifier follows while a person types.
#pragma once

class QAccessibleInterface;
class QLineEdit;

// The accessible interface of a line edit, for Qt's accessibility factory to hand out.
QAccessibleInterface* criar_cursor_da_entrada(QLineEdit* campo);
