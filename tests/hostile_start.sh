#!/bin/bash
# The real program started on hostile ledgers, in a real X server, one case per row below:
# - a ledger with one damaged page: the "Kritik Hata" box appears on screen above the window that was open
#   (the login, or the wizard of a ledger not yet set up), closing it ends the program with exit code 1;
# - a ledger whose logo names a FIFO: the start does not hang, the login window appears, Escape ends with 0;
# - a second start while the program runs on the folder: "Program Zaten Açık" above the first one's login,
#   Return ends the second with 0.
# In every case the ledger file is byte for byte what it was. SCREENSHOTS=DIR keeps a screenshot of each.
set -u

# shellcheck source=support/program_window.sh
source "$(dirname "$(readlink -f "$0")")/support/program_window.sh"

# Runs the program, waits for the window, photographs it, presses the key and records the exit code.
inner() {
    local program=$1 work=$2 wanted=$3 beneath=$4 key=$5 second=$6
    local first=
    if [ "$second" = yes ]; then
        start_program "$program" "$work"
        first=$pid
        wait_for_window "^Kuvelta Veresiye 2.0 - Giriş\$" "the first program's login" >/dev/null || return 2
        mv "$work/program.log" "$work/first.log"
    fi
    start_program "$program" "$work"
    local window
    window=$(wait_for_window "^$wanted\$" "the window '$wanted'") || return 2
    if [ -n "$beneath" ] && ! timeout 10 xdotool search --onlyvisible --name "$beneath" >/dev/null; then
        touch "$work/not_beneath"
    fi
    sleep 0.3
    import -window root "$work/screen.png" 2>/dev/null
    press_and_wait_for_exit "$window" "$key" "$work"
    local status=$?
    if [ -n "$first" ]; then
        kill "$first" 2>/dev/null
        wait "$first" 2>/dev/null
    fi
    return $status
}

if [ "${1:-}" = "--inside" ]; then
    inner "$2" "$3" "$4" "$5" "$6" "$7"
    exit $?
fi

program=$(readlink -f "${1:?usage: hostile_start.sh PROGRAM LEDGER_FIXTURE}")
fixture=$(readlink -f "${2:?usage: hostile_start.sh PROGRAM LEDGER_FIXTURE}")
login="Kuvelta Veresiye 2.0 - Giriş"
failures=0

# case | fixture options (WORK is the case's folder) | window to wait for | window beneath it | key | exit code
# | started while a first program runs
cases=(
    "damaged, login open|--damage|Kritik Hata|$login|Return|1|no"
    "damaged, wizard open|--damage --not-set-up|Kritik Hata|Kurulum Sihirbazı|Return|1|no"
    "logo is a FIFO|--logo WORK/logo.fifo|$login||Escape|0|no"
    "second start|--accounts 1|Program Zaten Açık|$login|Return|0|yes"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name options wanted beneath key expected second <<<"$entry"
    work=$(mktemp -d)
    mkdir -p "$work/home" "$work/runtime"
    chmod 700 "$work/runtime"
    mkfifo "$work/logo.fifo"
    # shellcheck disable=SC2086
    ledger=$(HOME="$work/home" QT_QPA_PLATFORM=offscreen "$fixture" ${options//WORK/$work}) || {
        echo "FAIL [$name]: the fixture could not be written" >&2
        failures=$((failures + 1))
        rm -rf "$work"
        continue
    }
    before=$(sha256sum "$ledger" | cut -d' ' -f1)

    # A display number from a random start: another xvfb-run -a starting beside ours rarely picks the same.
    timeout 120 xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 1400x1000x24" bash "$(readlink -f "$0")" --inside "$program" "$work" \
        "$wanted" "$beneath" "$key" "$second"
    status=$?
    code=$(cat "$work/exit_code" 2>/dev/null)
    after=$(sha256sum "$ledger" | cut -d' ' -f1)
    if [ -n "${SCREENSHOTS:-}" ] && [ -f "$work/screen.png" ]; then
        mkdir -p "$SCREENSHOTS" && cp "$work/screen.png" "$SCREENSHOTS/${name//[^a-zA-Z]/_}.png"
    fi
    if [ "$status" -ne 0 ]; then
        echo "FAIL [$name]: the run under Xvfb ended with $status" >&2
        cat "$work/program.log" >&2
        failures=$((failures + 1))
    elif [ "$code" != "$expected" ]; then
        echo "FAIL [$name]: exit code $code after $key, expected $expected" >&2
        failures=$((failures + 1))
    elif [ -e "$work/not_beneath" ]; then
        echo "FAIL [$name]: '$wanted' showed without '$beneath'" >&2
        failures=$((failures + 1))
    elif [ "$before" != "$after" ]; then
        echo "FAIL [$name]: the ledger changed" >&2
        failures=$((failures + 1))
    else
        echo "PASS [$name]: '$wanted' shown${beneath:+ above '$beneath'}, exit code $code, ledger untouched"
    fi
    rm -rf "$work"
done
exit $((failures > 0))
