#!/bin/bash
# Runs the real program with a fresh home in a real X server and a private accessibility bus, and drives
# it from outside with a pyatspi script, as a screen reader would.
#   atspi_session.sh PROGRAM SCRIPT.py
# The script finds the ledger at $LEDGER; WALK_VERBOSE is passed on.
set -u

# Inside the X server and the D-Bus session started below (this same script, run again).
if [ "${1:-}" = "--inside" ]; then
    program=$2 script=$3 work=$4
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/bus.log" 2>&1 &
    bus=$!
    HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
        "$program" >"$work/program.log" 2>&1 &
    pid=$!
    WALK_VERBOSE=${WALK_VERBOSE:-} LEDGER="$work/home/.kuveltaveresiye/kuvelta.db" timeout 120 \
        /usr/bin/python3 "$script"
    status=$?
    kill "$pid" "$bus" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit "$status"
fi

program=$(readlink -f "${1:?usage: atspi_session.sh PROGRAM SCRIPT.py}")
script=$(readlink -f "${2:?usage: atspi_session.sh PROGRAM SCRIPT.py}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"

# A display number from a random start: another xvfb-run -a starting beside ours rarely picks the same.
timeout 200 xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 1400x1000x24" \
    dbus-run-session -- bash "$(readlink -f "$0")" --inside "$program" "$script" "$work" 2>"$work/session.log"
status=$?
if [ "$status" -ne 0 ]; then
    grep -v "fd limit" "$work/session.log" >&2
    echo "--- program output" >&2
    cat "$work/program.log" >&2 2>/dev/null
    exit 1
fi
grep -h "^PASS" "$work/session.log" 2>/dev/null
exit 0
