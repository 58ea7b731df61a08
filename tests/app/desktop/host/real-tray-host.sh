#!/usr/bin/env bash
# Shows a tray item to a real tray host, Xfce's panel, on a headless X server and checks that
# the panel's watcher lists it. Usage: real-tray-host.sh <probe program> [screenshot.png]
# Exits 77 (skipped) without xvfb-run or xfce4-panel.
set -euo pipefail

probe=$1
shot=${2:-}
watcher=org.kde.StatusNotifierWatcher

if [ -z "${VOK_TRAY_HOST_INSIDE:-}" ]; then
    for tool in xvfb-run xfce4-panel dbus-run-session dbus-send; do
        if ! command -v "$tool" >/dev/null; then
            echo "skipped: $tool is not installed"
            exit 77
        fi
    done
    # xvfb-run ends its X server and dbus-run-session its bus when the script below ends.
    export VOK_TRAY_HOST_INSIDE=1
    exec timeout --kill-after=5 90 \
        xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$0" "$@"
fi

started=()
home=$(mktemp -d)
# Ends what this script started, the last started first and children before their parent
# (the panel would start its settings daemon again), and removes the folder.
cleanup() {
    local i pid child
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
        pid=${started[i]}
        for child in $(pgrep -P "$pid" || true); do
            kill "$child" 2>/dev/null || true
        done
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${started[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$home"
}
trap cleanup EXIT

export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/run
export XDG_CACHE_HOME=$home/.cache QT_QPA_PLATFORM=xcb
# No accessibility bus: nothing the bus would start on its own outlives the test.
export NO_AT_BRIDGE=1 GTK_A11Y=none
unset WAYLAND_DISPLAY
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
config=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
mkdir -p "$config"
# Without a configuration the panel waits for a first-run question and draws nothing.
cp /etc/xdg/xfce4/panel/default.xml "$config/xfce4-panel.xml"

xfconfd=$(ls /usr/lib/*/xfce4/xfconf/xfconfd 2>/dev/null | head -n 1)
if [ -z "$xfconfd" ]; then
    echo "skipped: xfconfd is not installed"
    exit 77
fi
"$xfconfd" >/dev/null 2>&1 &
started+=($!)
sleep 1
xfce4-panel >/dev/null 2>&1 &
started+=($!)

has_owner() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}
registered() {
    dbus-send --session --print-reply --dest=$watcher /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get string:$watcher \
        string:RegisteredStatusNotifierItems 2>/dev/null
}
wait_for() { # seconds, then a command
    local tries=$(($1 * 10))
    shift
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

if ! wait_for 20 has_owner $watcher; then
    echo "FAIL: the panel put no StatusNotifierWatcher on the bus"
    exit 1
fi

out=$home/probe.out
"$probe" >"$out" 2>"$home/probe.err" &
started+=($!)
if ! wait_for 10 test -s "$out"; then
    echo "FAIL: the probe made no StatusNotifierItem"
    cat "$home/probe.err"
    exit 1
fi
name=$(head -n 1 "$out")

lists_probe() { registered | grep -qF "$name"; }
if ! wait_for 10 lists_probe; then
    echo "FAIL: the watcher does not list $name"
    registered || true
    exit 1
fi
echo "the watcher lists $name"

if [ -n "$shot" ] && command -v xwd >/dev/null && command -v convert >/dev/null; then
    sleep 2 # the panel fetches the icon and label after the registration
    xwd -root -silent | convert xwd:- "$shot"
fi
