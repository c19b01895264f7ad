#!/bin/bash
# The real program started on a ledger with one damaged page, in a real X server: the "Kritik Hata" box
# appears on screen above the window that was open (the login, or the wizard of a ledger not yet set up),
# closing it ends the program with exit code 1, and the ledger file is byte for byte what it was.
# SCREENSHOTS=DIR keeps a screenshot of each box.
set -u

# Runs the program, waits for the box, photographs it, presses Return and records the exit code.
inner() {
    local program=$1 work=$2 window_name=$3
    HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" "$program" >"$work/program.log" 2>&1 &
    local pid=$!
    local box
    box=$(timeout 30 xdotool search --sync --onlyvisible --name "^Kritik Hata$" | head -n 1)
    if [ -z "$box" ]; then
        echo "FAIL: no Kritik Hata box appeared" >&2
        kill "$pid" 2>/dev/null
        return 2
    fi
    if ! timeout 10 xdotool search --onlyvisible --name "$window_name" >/dev/null; then
        touch "$work/no_window"
    fi
    sleep 0.3
    import -window root "$work/box.png" 2>/dev/null
    timeout 10 xdotool windowfocus --sync "$box"
    timeout 10 xdotool key Return
    local waited=0
    while kill -0 "$pid" 2>/dev/null; do
        if [ "$waited" -ge 300 ]; then
            echo "FAIL: the program did not end after the box was closed" >&2
            kill "$pid" 2>/dev/null
            return 3
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    wait "$pid"
    echo "$?" >"$work/exit_code"
}

if [ "${1:-}" = "--inside" ]; then
    inner "$2" "$3" "$4"
    exit $?
fi

program=$(readlink -f "${1:?usage: damaged_start.sh PROGRAM LEDGER_FIXTURE}")
fixture=$(readlink -f "${2:?usage: damaged_start.sh PROGRAM LEDGER_FIXTURE}")
failures=0

# case name | fixture options | title of the window open under the box
cases=(
    "login|--damage|Kuvelta Veresiye 2.0 - Giriş"
    "wizard|--damage --not-set-up|Kurulum Sihirbazı"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name options window_name <<<"$entry"
    work=$(mktemp -d)
    mkdir -p "$work/home" "$work/runtime"
    chmod 700 "$work/runtime"
    # shellcheck disable=SC2086
    ledger=$(HOME="$work/home" QT_QPA_PLATFORM=offscreen "$fixture" $options) || {
        echo "FAIL [$name]: the fixture could not be written" >&2
        failures=$((failures + 1))
        rm -rf "$work"
        continue
    }
    before=$(sha256sum "$ledger" | cut -d' ' -f1)

    timeout 120 xvfb-run -a -s "-screen 0 1400x1000x24" bash "$(readlink -f "$0")" --inside "$program" "$work" \
        "$window_name"
    status=$?
    code=$(cat "$work/exit_code" 2>/dev/null)
    after=$(sha256sum "$ledger" | cut -d' ' -f1)
    if [ -n "${SCREENSHOTS:-}" ] && [ -f "$work/box.png" ]; then
        mkdir -p "$SCREENSHOTS" && cp "$work/box.png" "$SCREENSHOTS/damaged_start_$name.png"
    fi
    if [ "$status" -ne 0 ]; then
        echo "FAIL [$name]: the run under Xvfb ended with $status" >&2
        cat "$work/program.log" >&2
        failures=$((failures + 1))
    elif [ "$code" != "1" ]; then
        echo "FAIL [$name]: exit code $code after the box, expected 1" >&2
        failures=$((failures + 1))
    elif [ -e "$work/no_window" ]; then
        echo "FAIL [$name]: the box showed without the window '$window_name'" >&2
        failures=$((failures + 1))
    elif [ "$before" != "$after" ]; then
        echo "FAIL [$name]: the ledger changed" >&2
        failures=$((failures + 1))
    else
        echo "PASS [$name]: Kritik Hata shown above '$window_name', exit code 1, ledger untouched"
    fi
    rm -rf "$work"
done
exit $((failures > 0))
