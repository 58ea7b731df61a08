#!/usr/bin/env bash
# Pictures of the tray item in each state beside Xfce's panel (which draws no label), on a
# light and a dark bar, at the icon sizes 16, 22, 24 and 32: one PNG per bar and size with the
# states side by side (idle, idle with an update, running, paused, away, running too long),
# cut from the top bar.
# Usage: tray-shots.sh <vok_tray_probe> <folder>   (scripts/tray-shots builds and runs it)
set -euo pipefail
probe=$1
out=$2

if [ -z "${VOK_TRAY_HOST_INSIDE:-}" ]; then
    for tool in xvfb-run xfce4-panel dbus-run-session dbus-send xwd convert; do
        command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
    done
    mkdir -p "$out"
    out=$(cd "$out" && pwd)
    export VOK_TRAY_HOST_INSIDE=1
    exec timeout --kill-after=5 600 \
        xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$0" "$probe" "$out"
fi

source "$(dirname "$0")/tray-host.sh"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
export XDG_RUNTIME_DIR=$home/run XDG_CACHE_HOME=$home/.cache
export NO_AT_BRIDGE=1 GTK_A11Y=none QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
states=("idle" "idle update" "running 1:23" "paused 0:42" "away 2:05" "long 11:48")

xfconfd=$(ls /usr/lib/*/xfce4/xfconf/xfconfd 2>/dev/null | head -n 1)
config=$home/.config/xfce4/xfconf/xfce-perchannel-xml

items_at_least() { # count
    [ "$(registered | wc -l)" -ge "$1" ]
}

# One panel per bar and icon size.
shoot() { # bar (light|dark), icon size
    local bar=$1 size=$2 panel_size=$(($2 + 10)) rgba pids=() name state
    mkdir -p "$config"
    sed -e "0,/name=\"icon-size\"[^>]*value=\"[0-9]*\"/s//name=\"icon-size\" type=\"uint\" value=\"$size\"/" \
        -e "0,/name=\"size\" type=\"uint\" value=\"[0-9]*\"/s//name=\"size\" type=\"uint\" value=\"$panel_size\"/" \
        /etc/xdg/xfce4/panel/default.xml >"$config/xfce4-panel.xml"
    if [ "$bar" = dark ]; then
        rgba='<property name="background-style" type="uint" value="1"/><property name="background-rgba" type="array"><value type="double" value="0.13"/><value type="double" value="0.13"/><value type="double" value="0.14"/><value type="double" value="1"/></property>'
    else
        rgba='<property name="background-style" type="uint" value="1"/><property name="background-rgba" type="array"><value type="double" value="0.95"/><value type="double" value="0.95"/><value type="double" value="0.95"/><value type="double" value="1"/></property>'
    fi
    # The first panel's properties gain the bar's colour.
    sed -i "0,/<property name=\"panel-1\" type=\"empty\">/s||<property name=\"panel-1\" type=\"empty\">$rgba|" \
        "$config/xfce4-panel.xml"
    "$xfconfd" >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
    xfce4-panel >/dev/null 2>&1 &
    pids+=($!)
    wait_for 20 has_owner $watcher || { echo "no watcher" >&2; return 1; }
    local count=0
    for state in "${states[@]}"; do
        # shellcheck disable=SC2086
        "$probe" $state >/dev/null 2>&1 &
        pids+=($!)
        # One at a time, so they stand in order and none is missing on a busy machine.
        count=$((count + 1))
        wait_for 60 items_at_least "$count" || echo "state '$state' never registered" >&2
    done
    sleep 3
    name="$out/tray-$bar-$size.png"
    # The right part of the top bar, where the tray sits.
    xwd -root -silent | convert xwd:- -crop "520x$((panel_size + 4))+760+0" +repage "$name"
    echo "$name"
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    sleep 1
}

for bar in light dark; do
    for size in 16 22 24 32; do
        shoot "$bar" "$size"
    done
done
