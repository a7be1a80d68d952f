# SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced by the scripts that build Debian roots with mmdebstrap.

# The options mmdebstrap is given for a root of SUITE, in the array opcoes_da_suite. A suite not yet
# released signs a Release file that expires within a week, and a mirror or snapshot may serve one past
# that date: apt in that root alone is told not to check it. A stable release's Release file has no such
# date, and its roots keep apt's check.
definir_opcoes_da_suite() {
  opcoes_da_suite=()
  case "$1" in
    testing | unstable | sid | experimental | forky)
      opcoes_da_suite+=(--aptopt='Acquire::Check-Valid-Until "false"')
      ;;
  esac
}
