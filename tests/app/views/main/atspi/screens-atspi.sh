#!/usr/bin/env bash
# Shows the panel, the welcome and each main window section (History with the editor open)
# on a headless X server with a private session bus and accessibility bus, and reads each
# window's tree from outside the program as a screen reader would. Fails on a focusable part
# without a name, a combo box without a label, or a line of a screen's table below missing.
# Usage: screens-atspi.sh <probe program>. Exits 77 (skipped) without the tools.
set -euo pipefail

probe=$1
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
[ -x "$python" ] || python=python3

if [ -z "${VOK_ATSPI_INSIDE:-}" ]; then
    for tool in xvfb-run dbus-run-session "$python"; do
        if ! command -v "$tool" >/dev/null; then
            echo "skipped: $tool is not installed"
            exit 77
        fi
    done
    if [ ! -x /usr/libexec/at-spi-bus-launcher ]; then
        echo "skipped: at-spi2-core is not installed"
        exit 77
    fi
    if ! "$python" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null; then
        echo "skipped: gir1.2-atspi-2.0 is not installed"
        exit 77
    fi
    export VOK_ATSPI_INSIDE=1
    exec timeout --kill-after=5 150 \
        xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$0" "$@"
fi

home=$(mktemp -d)
probe_pid=
cleanup() {
    exec 3>&- 2>/dev/null || true
    if [ -n "$probe_pid" ]; then
        kill "$probe_pid" 2>/dev/null || true
        wait "$probe_pid" 2>/dev/null || true
    fi
    rm -rf "$home"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$home/runtime HOME=$home
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkfifo "$home/in"

QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    ASAN_OPTIONS=detect_leaks=0 "$probe" <"$home/in" >"$home/probe.out" 2>"$home/probe.err" &
probe_pid=$!
exec 3>"$home/in"

# Waits for the probe's answer to the n-th line.
await() {
    for _ in $(seq 150); do
        [ "$(grep -c '^ready' "$home/probe.out" 2>/dev/null || true)" -ge "$1" ] && return 0
        kill -0 "$probe_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "FAIL: the probe did not show the screen"
    cat "$home/probe.err"
    exit 1
}

failed=0
# Reads a window and checks that each line of the table (from standard input) is in it.
check() {
    local screen=$1 window=$2 tree status=0
    tree=$("$python" "$here/read-tree.py" vok-screens-probe "$window") || status=$?
    echo "== $screen"
    printf '%s\n' "$tree"
    if [ "$status" -ne 0 ]; then
        failed=1
        kill -0 "$probe_pid" 2>/dev/null || cat "$home/probe.err"
    fi
    while IFS= read -r wanted; do
        [ -n "$wanted" ] || continue
        if ! grep -qF -- "$wanted" <<<"$(sed 's/^ *//' <<<"$tree")"; then
            echo "MISSING in $screen: $wanted"
            failed=1
        fi
    done
}

await 1
check panel Vok <<'LINES'
label: 11:15, paused
push button: Resume {Press}
push button: Stop {Press}
push button: Cancel recording {Press}
text: Search number, client or name [editable]
list: Projects
list item: Project number P26021, City Library · Reading room
push button: Quit Vok {Press}
LINES
check welcome "Welcome to Vok" <<'LINES'
push button: Skip
push button: Continue {Press}
LINES

shown=1
for section in history reports personal projects tasks studio general administrations deleted; do
    echo "$section" >&3
    shown=$((shown + 1))
    await "$shown"
    case $section in
    history)
        check "history with the editor" "*" <<'LINES'
tree: Sessions
table cell: Project number P26021, City Library, Reading room, 2 sessions, 1h 11m
spin button: From <- From
spin button: To <- To
combo box: No task <- Task
radio button: Day [checked]
LINES
        ;;
    reports)
        check analytics "Vok main window" <<'LINES'
radio button: Week {Press}
radio button: Month [checked] {Press}
radio button: People [checked] {Press}
LINES
        ;;
    general)
        check general "Vok main window" <<'LINES'
combo box: 60 minutes <- First reminder after
LINES
        ;;
    projects)
        check projects "Vok main window" <<'LINES'
list: Projects
Project number P26014, Harbour Lofts · Facade
LINES
        ;;
    deleted)
        check deleted "Vok main window" <<'LINES'
tree: Deleted sessions
table cell: Deleted today [expanded]
table cell: Harbour Lofts, Facade · Mar 1, 2026, 11:00 AM, 30m {Restore}
LINES
        ;;
    *)
        check "$section" "Vok main window" </dev/null
        ;;
    esac
done
exit "$failed"
