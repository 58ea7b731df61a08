#!/usr/bin/env bash
# Shows the panel, the welcome and each main window section (History with the editor open)
# on a headless X server with a private session bus and accessibility bus, and reads each
# window's tree from outside the program as a screen reader would. Fails on a focusable part
# without a name, a combo box without a label, or a line of a screen's table below missing.
# Usage: screens-atspi.sh <probe program>. Exits 77 (skipped) without the tools.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../atspi/atspi-session.sh
. "$here/../../atspi/atspi-session.sh"
atspi_session 150 "$0" "$@"
atspi_start_probe "$1"

failed=0
# Reads a window and checks that each line of the table (from standard input) is in it.
check() {
    local screen=$1 window=$2 tree status=0
    tree=$("$atspi_python" "$here/read-tree.py" vok-screens-probe "$window") || status=$?
    echo "== $screen"
    printf '%s\n' "$tree"
    if [ "$status" -ne 0 ]; then
        failed=1
        atspi_probe_alive || true
    fi
    while IFS= read -r wanted; do
        [ -n "$wanted" ] || continue
        if ! grep -qF -- "$wanted" <<<"$(sed 's/^ *//' <<<"$tree")"; then
            echo "MISSING in $screen: $wanted"
            failed=1
        fi
    done
}

atspi_await 1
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
    atspi_send "$section"
    shown=$((shown + 1))
    atspi_await "$shown"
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
