#!/usr/bin/env bash
# Shows a tray item to a real tray host, Xfce's panel, on a headless X server and checks that
# the panel's watcher lists it. Usage: real-tray-host.sh <probe program> [screenshot.png]
# Exits 77 (skipped) without xvfb-run or xfce4-panel.
set -euo pipefail

probe=$1
shot=${2:-}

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

source "$(dirname "$0")/tray-host.sh"
export QT_QPA_PLATFORM=xcb
start_tray_host || exit $?

out=$home/probe.out
"$probe" >"$out" 2>"$home/probe.err" &
started+=($!)
if ! wait_for 60 test -s "$out"; then
    echo "FAIL: the probe made no StatusNotifierItem"
    cat "$home/probe.err"
    exit 1
fi
name=$(head -n 1 "$out")

lists_probe() { registered | grep -qF "$name"; }
if ! wait_for 60 lists_probe; then
    echo "FAIL: the watcher does not list $name"
    registered || true
    exit 1
fi
echo "the watcher lists $name"

if [ -n "$shot" ] && command -v xwd >/dev/null && command -v convert >/dev/null; then
    sleep 2 # the panel fetches the icon and label after the registration
    xwd -root -silent | convert xwd:- "$shot"
fi
