#!/usr/bin/env bash
# scripts/start-vok fails with the end of the program's log when the program cannot start
# (no display), and succeeds once the program holds its bus name.
#   start-vok.sh <scripts/start-vok> <vok>
# Returns 77 (skipped) without dbus-run-session.
set -uo pipefail
start=$1
vok=$2
command -v dbus-run-session >/dev/null || { echo "no dbus-run-session: skipped"; exit 77; }
if [ -z "${VOK_ON_OWN_BUS:-}" ]; then
    exec timeout 90 env VOK_ON_OWN_BUS=1 dbus-run-session -- "$0" "$@"
fi

home=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_STATE_HOME=$home/state XDG_CONFIG_HOME=$home/config
export XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export ASAN_OPTIONS=detect_leaks=0 NO_AT_BRIDGE=1
fail() { echo "FAILED: $*"; exit 1; }

out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$start" "$vok" 2>&1) &&
    fail "reported success without a display: $out"
echo "$out"
grep -qi "display" <<<"$out" || fail "the program's own words are not shown"
[ -s "$XDG_STATE_HOME/vok/vok.log" ] || fail "no log under ~/.local/state/vok"

QT_QPA_PLATFORM=offscreen "$start" "$vok" || fail "the program came up, yet start-vok failed"
pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:nl.tamwick.Vok |
    awk '/uint32/ {print $2}')
[ -n "$pid" ] || fail "nobody holds nl.tamwick.Vok"
# A second start hands over to the first.
QT_QPA_PLATFORM=offscreen "$start" "$vok" || fail "a second start failed"
echo "passed"
