#!/bin/bash
# Runs the real program with a fresh home in a real X server and a private accessibility bus, and opens
# the bulk statement window from the main window's menu (bulk_statement_window.py).
set -u

# Inside the X server and the D-Bus session started below (this same script, run again).
if [ "${1:-}" = "--inside" ]; then
    program=$2 work=$3
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/bus.log" 2>&1 &
    bus=$!
    HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
        "$program" >"$work/program.log" 2>&1 &
    pid=$!
    WALK_VERBOSE=${WALK_VERBOSE:-} LEDGER="$work/home/.kuveltaveresiye/kuvelta.db" timeout 120 \
        /usr/bin/python3 "$(dirname "$(readlink -f "$0")")/bulk_statement_window.py"
    status=$?
    kill "$pid" "$bus" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit "$status"
fi

program=$(readlink -f "${1:?usage: bulk_statement_window.sh PROGRAM}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"

timeout 200 xvfb-run -a -s "-screen 0 1400x1000x24" \
    dbus-run-session -- bash "$(readlink -f "$0")" --inside "$program" "$work" 2>"$work/session.log"
status=$?
if [ "$status" -ne 0 ]; then
    grep -v "fd limit" "$work/session.log" >&2
    echo "--- program output" >&2
    cat "$work/program.log" >&2 2>/dev/null
    exit 1
fi
grep -h "^PASS" "$work/session.log" 2>/dev/null
exit 0
