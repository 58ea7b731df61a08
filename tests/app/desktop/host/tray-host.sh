# Sourced by the scripts that need a real tray host: Xfce's panel, which owns the
# StatusNotifierWatcher, on the headless X server and session bus the caller runs in.
#   source tray-host.sh; start_tray_host [plug-in left out of the bar...] || exit $?
# Sets HOME and the XDG folders to a fresh folder ($home), ends everything it and the
# caller started (pids added to `started`) at exit, children before their parent.

watcher=org.kde.StatusNotifierWatcher
started=()
home=$(mktemp -d)

cleanup() {
    local i pid child
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
        pid=${started[i]}
        for child in $(pgrep -P "$pid" || true); do
            kill "$child" 2>/dev/null || true
        done
        kill "$pid" 2>/dev/null || true
    done
    # What does not end on request within a while is ended by force: a desktop process stuck
    # on its way out must not hold the check until its time runs out.
    for pid in "${started[@]}"; do
        if ! wait_for 20 ended "$pid"; then
            echo "$(ps -o args= -p "$pid" | cut -c 1-80) did not end when asked: killed" >&2
            kill -KILL "$pid" 2>/dev/null || true
        fi
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$home"
}
# Whether the process has ended (one of this shell's may wait as a zombie to be reaped).
ended() { ! kill -0 "$1" 2>/dev/null || [[ $(ps -o stat= -p "$1" 2>/dev/null) == Z* ]]; }
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../waiting.sh"

has_owner() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

# The registered items, one per line.
registered() {
    dbus-send --session --print-reply --dest=$watcher /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get string:$watcher \
        string:RegisteredStatusNotifierItems 2>/dev/null | grep -o '"[^"]*"' | tr -d '"' || true
}

# Returns 77 when the panel's settings daemon is missing, 1 when no watcher came up.
start_tray_host() { # plug-ins to leave out of the bar (their names, as "clock")
    prepare_tray_host "$@" || return $?
    start_panel
    if ! wait_for 60 has_owner $watcher; then
        echo "FAIL: the panel put no StatusNotifierWatcher on the bus"
        return 1
    fi
}

# Everything the panel needs, without the panel: for a check that starts it at a moment of
# its own. Returns as start_tray_host does.
prepare_tray_host() { # plug-ins to leave out of the bar
    export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
    export XDG_RUNTIME_DIR=$home/run XDG_CACHE_HOME=$home/.cache
    # No accessibility bus: nothing the bus would start on its own outlives the caller.
    export NO_AT_BRIDGE=1 GTK_A11Y=none
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    local config=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
    mkdir -p "$config"
    # Without a configuration the panel waits for a first-run question and draws nothing.
    cp /etc/xdg/xfce4/panel/default.xml "$config/xfce4-panel.xml"
    local name id
    for name in "$@"; do
        id=$(grep -o "name=\"plugin-[0-9]*\" type=\"string\" value=\"$name\"" \
            "$config/xfce4-panel.xml" | grep -o '[0-9]\+' | head -n 1)
        [ -z "$id" ] || sed -i "/<value type=\"int\" value=\"$id\"\/>/d" "$config/xfce4-panel.xml"
    done
    local xfconfd
    xfconfd=$(ls /usr/lib/*/xfce4/xfconf/xfconfd 2>/dev/null | head -n 1)
    if [ -z "$xfconfd" ]; then
        echo "skipped: xfconfd is not installed"
        return 77
    fi
    "$xfconfd" >/dev/null 2>&1 &
    started+=($!)
    # The panel reads its configuration from it as it starts.
    if ! wait_for 30 has_owner org.xfce.Xfconf; then
        echo "FAIL: xfconfd put no settings service on the bus"
        return 1
    fi
}

# The visible window named "Vok" (or untitled) 380 pixels wide: the program's panel.
vok_panel_window() {
    local id geometry
    for id in $(xdotool search --onlyvisible --name '^(Vok)?$' 2>/dev/null || true); do
        geometry=$(xdotool getwindowgeometry "$id" 2>/dev/null | awk '/Geometry/ {print $2}' || true)
        if [ "${geometry%x*}" = 380 ]; then
            echo "$id"
            return
        fi
    done
}

# Starts the panel and returns at once; its process id is in `panel`.
start_panel() {
    xfce4-panel >/dev/null 2>&1 &
    panel=$!
    started+=($panel)
}

# xfwm4, which frames and places windows as a person's desktop does and keeps the panel's
# strip out of the free area (_NET_WORKAREA): without a window manager nothing does, and
# windows and popups are placed over the bar. Returns 1 when it did not come up.
start_window_manager() {
    xfwm4 --compositor=off >/dev/null 2>&1 &
    started+=($!)
    wait_for 60 wm_runs || { echo "FAIL: xfwm4 did not start"; return 1; }
    wait_for 60 panel_kept_free || { echo "FAIL: the free area never left the panel out"; return 1; }
}
panel_kept_free() {
    xprop -root _NET_WORKAREA 2>/dev/null | grep -Eq '= [0-9]+, [1-9][0-9]*,'
}
