#!/bin/bash
# First start of the real program in a real X server with a fresh home: the setup wizard appears with
# the application icon, Escape ends the program with exit code 0, the database and its tables exist and
# no setting is written.
set -u

# shellcheck source=support/program_window.sh
source "$(dirname "$(readlink -f "$0")")/support/program_window.sh"

# Runs the program, waits for the wizard, presses Escape and records the exit code.
inner() {
    local program=$1 work=$2
    start_program "$program" "$work"
    local window
    window=$(wait_for_window "Kurulum Sihirbazı" "the setup wizard") || return 2
    # The window carries the application icon for the title bar and the task switcher.
    if ! timeout 10 xprop -id "$window" _NET_WM_ICON | grep -q "Icon ("; then
        touch "$work/no_icon"
    fi
    press_and_wait_for_exit "$window" Escape "$work"
}

# Inside the X server started below (xvfb-run runs this same script again).
if [ "${1:-}" = "--inside" ]; then
    inner "$2" "$3"
    exit $?
fi

program=${1:?usage: first_start.sh PROGRAM}
program=$(readlink -f "$program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"

# A display number from a random start: another xvfb-run -a starting beside ours rarely picks the same.
timeout 120 xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 1400x1000x24" bash "$(readlink -f "$0")" --inside "$program" "$work"
status=$?
if [ "$status" -ne 0 ]; then
    echo "FAIL: the run under Xvfb ended with $status" >&2
    cat "$work/program.log" >&2 2>/dev/null
    exit 1
fi

code=$(cat "$work/exit_code")
if [ "$code" != "0" ]; then
    echo "FAIL: exit code $code after Escape, expected 0" >&2
    cat "$work/program.log" >&2
    exit 1
fi

if [ -e "$work/no_icon" ]; then
    echo "FAIL: the wizard window has no icon" >&2
    exit 1
fi

database="$work/home/.kuveltaveresiye/kuvelta.db"
if [ ! -f "$database" ]; then
    echo "FAIL: no database file at $database" >&2
    exit 1
fi
tables=$(timeout 10 sqlite3 "$database" \
    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('firmalar', 'cariler', 'hareketler', 'ayarlar', 'hareketler_arsiv');")
if [ "$tables" != "5" ]; then
    echo "FAIL: expected the five ledger tables, found $tables" >&2
    timeout 10 sqlite3 "$database" ".tables" >&2
    exit 1
fi
settings=$(timeout 10 sqlite3 "$database" "SELECT COUNT(*) FROM ayarlar;")
if [ "$settings" != "0" ]; then
    echo "FAIL: closing the wizard wrote $settings setting(s)" >&2
    exit 1
fi
echo "PASS: wizard shown, Escape ended the program with 0, tables present, no setting written"
