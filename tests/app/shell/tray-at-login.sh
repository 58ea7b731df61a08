#!/usr/bin/env bash
# The program at a login, where the session starts the panel and the program side by side.
# Started from its login entry before any tray host is up, it opens nothing, also where the
# session does not say it started it (Xfce's, KDE's); an entry an older version wrote is
# brought up to date, and its start, like one by hand, opens the panel. Then the tray item:
# Xfce's panel comes up while the program is held just after it asked for a tray host, then
# beside it, a few times over; each time the panel's watcher lists the program's own item and
# no other, and lists it again once the panel quit and started again.
#   tray-at-login.sh <vok> [rounds]
# Returns 77 (skipped) where xvfb-run, the panel or dbus-monitor is missing.
set -euo pipefail
vok=$1
rounds=${2:-3}
for tool in xvfb-run xfce4-panel dbus-run-session dbus-send dbus-monitor xdotool; do
    command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done

if [ -z "${VOK_IN_DESKTOP:-}" ]; then
    exec timeout 290 xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
        env VOK_IN_DESKTOP=1 "$0" "$@"
fi

source "$(dirname "$0")/../desktop/host/tray-host.sh"
prepare_tray_host || exit $?
export ASAN_OPTIONS=detect_leaks=0
fail() {
    echo "FAILED: $*"
    echo "the watcher lists: $(registered | tr '\n' ' ')"
    exit 1
}

# Ends a process this script started, its children first, and waits until it has.
stop() { # pid
    local child
    for child in $(pgrep -P "$1" || true); do
        kill "$child" 2>/dev/null || true
    done
    kill "$1" 2>/dev/null || true
    wait_for 20 ended "$1" || kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
no_owner() { ! has_owner "$1"; }
lists_vok() { registered | grep -q "StatusNotifierItem-$vok_pid-"; }
lists_only_vok() { lists_vok && [ "$(registered | wc -l)" -eq 1 ]; }

# Starts the program with books of its own: every start is a first start, as at a new user's
# login. Its process id is in `vok_pid`.
start_vok() { # round
    local data=$home/round$1
    mkdir -p "$data"
    XDG_DATA_HOME=$data/share XDG_CONFIG_HOME=$data/config "$vok" >"$data/vok.log" 2>&1 &
    vok_pid=$!
    started+=($vok_pid)
}

# The program is stopped as soon as it has asked the bus whether a tray host is there, and
# goes on once the panel's watcher is up: as a slow start does, with the panel quicker.
held_start() { # round
    local monitor=$home/monitor$1
    dbus-monitor --session "type='method_call',member='NameHasOwner',arg0='$watcher'" \
        >"$monitor" 2>/dev/null &
    local monitor_pid=$!
    started+=($monitor_pid)
    # The monitor is listening once it has told of itself.
    wait_for 30 test -s "$monitor" || fail "dbus-monitor did not start"
    local before
    before=$(wc -l <"$monitor")
    start_vok "$1"
    asked() { tail -n +$((before + 1)) "$monitor" | grep -qF "string \"$watcher\""; }
    wait_for 60 asked || fail "round $1: the program never asked for a tray host"
    kill -STOP "$vok_pid"
    stop "$monitor_pid"
    start_panel
    wait_for 60 has_owner "$watcher" || fail "round $1: the panel put no watcher on the bus"
    kill -CONT "$vok_pid"
}

panel_gone() { [ -z "$(vok_panel_window)" ]; }
panel_open() { ! panel_gone; }

# The login item is on, with books whose setup is done. No tray host is up, and the session
# names none of the programs it starts.
login=$home/login
entry=$login/config/autostart/nl.tamwick.Vok.desktop
mkdir -p "$login/config/Vok" "$login/config/autostart" "$login/share"
echo '{"setup.completed": {"bool": true}}' >"$login/config/Vok/settings.json"
# As older versions wrote it: the program alone on its Exec line.
older="[Desktop Entry]
Type=Application
Name=Vok
GenericName=Time Tracker
Comment=Keeps the timer in the top bar from the moment you log in
Exec=$vok
Icon=nl.tamwick.Vok
Terminal=false
NoDisplay=true
X-GNOME-Autostart-enabled=true"
echo "$older" >"$entry"
# Starts what the entry's Exec line names, as the session does.
start_from_entry() {
    local words
    read -ra words <<<"$(sed -n 's/^Exec=//p' "$entry")"
    env -u DESKTOP_AUTOSTART_ID XDG_DATA_HOME=$login/share XDG_CONFIG_HOME=$login/config \
        "${words[@]}" >>"$login/vok.log" 2>&1 &
    vok_pid=$!
    started+=($vok_pid)
}
up_to_date() { [ "$(cat "$entry")" = "${older/Exec=$vok/Exec=$vok --at-login}" ]; }

start_from_entry
wait_for 60 panel_open || fail "started by hand with no tray host (from an older entry), the" \
    "program opened no panel"
wait_for 30 up_to_date || fail "the older entry was not brought up to date: $(cat "$entry")"
stop "$vok_pid"
wait_for 30 no_owner nl.tamwick.Vok || fail "the program kept its bus name"
echo "from an older login entry the panel opened, as for a start by hand, and the entry was" \
    "brought up to date"

start_from_entry
wait_for 60 has_owner nl.tamwick.Vok || fail "the program started from its entry never ran"
holds_for 5 panel_gone || fail "started from its login entry with no tray host, the program" \
    "opened its panel"
ended "$vok_pid" && fail "the program started from its entry ended: $(cat "$login/vok.log")"
up_to_date || fail "the entry changed again: $(cat "$entry")"
stop "$vok_pid"
wait_for 30 no_owner nl.tamwick.Vok || fail "the program kept its bus name"
echo "from its login entry, with no tray host, the program opened nothing"

for ((round = 1; round <= rounds; round++)); do
    if [ "$round" -eq 1 ]; then
        how="started while the program was held"
        held_start "$round"
    else
        how="started beside it"
        start_panel
        start_vok "$round"
    fi
    wait_for 60 lists_vok || fail "round $round: the item never registered with the panel $how"
    # Qt's icon, which stood in while no host was there, goes.
    holds_for 2 lists_only_vok || fail "round $round: the panel lists another item beside Vok's"

    stop "$panel"
    wait_for 30 no_owner "$watcher" || fail "round $round: the panel's watcher stayed"
    start_panel
    wait_for 60 lists_vok || fail "round $round: the item never registered with the panel" \
        "started again"
    echo "round $round: the item registered with the panel $how, and again after a restart"

    stop "$vok_pid"
    stop "$panel"
    wait_for 30 no_owner nl.tamwick.Vok || fail "round $round: the program kept its bus name"
    wait_for 30 no_owner "$watcher" || fail "round $round: the panel's watcher stayed"
done
echo "passed"
