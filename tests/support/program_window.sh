# Shell helpers for scripts that drive the real program in an X server; source this file.

# Starts PROGRAM with the home and runtime folders under WORK, its output in WORK/program.log; sets pid.
start_program() {
    local program=$1 work=$2
    HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" "$program" >"$work/program.log" 2>&1 &
    pid=$!
}

# Prints the id of the first visible window whose name matches PATTERN, waiting at most 30 s; on none,
# says so, stops the program and returns 2.
wait_for_window() {
    local pattern=$1 what=$2
    local window
    window=$(timeout 30 xdotool search --sync --onlyvisible --name "$pattern" | head -n 1)
    if [ -z "$window" ]; then
        echo "FAIL: $what did not appear" >&2
        kill "$pid" 2>/dev/null
        return 2
    fi
    echo "$window"
}

# Presses KEY in WINDOW, waits at most 30 s for the program to end and writes its exit code to
# WORK/exit_code; returns 3 when it does not end.
press_and_wait_for_exit() {
    local window=$1 key=$2 work=$3
    timeout 10 xdotool windowfocus --sync "$window"
    timeout 10 xdotool key "$key"
    local waited=0
    while kill -0 "$pid" 2>/dev/null; do
        if [ "$waited" -ge 300 ]; then
            echo "FAIL: the program did not end after $key" >&2
            kill "$pid" 2>/dev/null
            return 3
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    wait "$pid"
    echo "$?" >"$work/exit_code"
}
