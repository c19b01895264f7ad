#!/bin/bash
# Opens the bulk statement window from the real program's menu (bulk_statement_window.py).
here=$(dirname "$(readlink -f "$0")")
exec bash "$here/support/atspi_session.sh" "${1:?usage: bulk_statement_window.sh PROGRAM}" \
    "$here/bulk_statement_window.py"
