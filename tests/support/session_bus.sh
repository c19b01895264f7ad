#!/bin/bash
# Runs a test program with a fresh HOME and XDG_RUNTIME_DIR and one kind of Secret Service:
#   keyring  a private D-Bus session with an unlocked gnome-keyring
#   silent   a private D-Bus session whose Secret Service never answers
#   none     no session bus at all
# usage: session_bus.sh MODE PROGRAM [ARGS...]
set -u
mode=${1:?mode}
shift
here=$(dirname "$(readlink -f "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" KUVELTA_TEST_BUS="$mode"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL

case "$mode" in
keyring)
    dbus-run-session -- bash -c '
        printf %s test-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 90
        exec "$@"' bash "$@"
    ;;
silent)
    dbus-run-session -- bash -c '
        ready="$1"; shift
        /usr/bin/python3 "$0" "$ready" &
        service=$!
        for _ in $(seq 100); do [ -s "$ready" ] && break; sleep 0.1; done
        [ -s "$ready" ] || { echo "the silent Secret Service did not start" >&2; kill $service; exit 91; }
        "$@"
        status=$?
        kill $service 2>/dev/null
        exit $status' "$here/silent_secrets.py" "$work/ready" "$@"
    ;;
none)
    # A bus address that leads nowhere: no autolaunch, no store.
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
    "$@"
    ;;
*)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
status=$?
exit $status
