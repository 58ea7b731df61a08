#!/usr/bin/env bash
# Shows the panel, the welcome, each main window section (History with the editor open) and
# the file window's two screens on a headless X server with a private session bus and
# accessibility bus, and reads each window's tree from outside the program as a screen reader
# would. Fails on a focusable part without a name, a combo box without a label, or a line of a
# screen's table below missing.
# Usage: screens-atspi.sh <probe program>. Exits 77 (skipped) without the tools.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../atspi/atspi-session.sh
. "$here/../../atspi/atspi-session.sh"
atspi_session 240 "$0" "$@"
# Under a window manager where there is one, as on a desktop: it activates the windows and
# places the dialogues.
if command -v xfwm4 >/dev/null; then
    xfwm4 --compositor=off >"$atspi_home/xfwm4.log" 2>&1 &
    wait_for 60 wm_runs || echo "xfwm4 did not start: on without a window manager"
fi
atspi_start_probe "$1"

failed=0
# Reads a window and checks that each line of the table (from standard input) is in it.
# The tree of `window`, read again while a wanted line is missing, for up to 30 s: on a busy
# machine a window may take a while to be fronted and focused.
check() {
    local screen=$1 window=$2 tree status wanted missing tries=0
    wanted=$(cat)
    while :; do
        status=0
        tree=$("$atspi_python" "$here/read-tree.py" vok-screens-probe "$window") || status=$?
        missing=()
        while IFS= read -r line; do
            [ -n "$line" ] || continue
            grep -qF -- "$line" <<<"$(sed 's/^ *//' <<<"$tree")" || missing+=("$line")
        done <<<"$wanted"
        if [ "$status" -eq 0 ] && [ ${#missing[@]} -eq 0 ]; then
            break
        fi
        tries=$((tries + 1))
        [ "$tries" -lt 30 ] && atspi_probe_alive >/dev/null || break
        sleep 1
    done
    echo "== $screen"
    printf '%s\n' "$tree"
    last_tree=$tree
    if [ "$status" -ne 0 ]; then
        failed=1
        atspi_probe_alive || true
    fi
    for line in "${missing[@]}"; do
        echo "MISSING in $screen: $line"
        failed=1
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "-- what the probe said:"
        cat "$atspi_home/probe.err"
    fi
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

# The file window, with each screen a ".vok" file opens in it.
atspi_send "file answer"
shown=$((shown + 1))
atspi_await "$shown"
# Each opens where Return does its default: in the name, on Add.
check "the invitation answer" "Join a studio" <<'LINES'
text: Your name [focused
push button: Not now {Press}
LINES
atspi_send "file review"
shown=$((shown + 1))
atspi_await "$shown"
check "the import review" "Import hours" <<'LINES'
push button: Cancel {Press}
push button: Add to Local [focused]
LINES

# From here on, what a reader is told as the focus moves: each part that takes it, one line.
heard=$atspi_home/heard
"$atspi_python" "$here/hear-focus.py" vok-screens-probe >"$heard" 2>"$heard.err" &
hearing=$!
trap 'kill "$hearing" 2>/dev/null || true; atspi_cleanup' EXIT
listening() { grep -q '^listening' "$heard" 2>/dev/null; }
wait_for 30 listening || true
# What the reader was told since the last command: the lines of $heard from `heard_from` on.
heard_from=1
news_now() { news=$(tail -n +"$heard_from" "$heard"); }
# Waits until the reader's news has stopped coming for half a second.
news_settles() {
    atspi_quiet "$heard" 5
    news_now
}
# Waits for news the command accepts, however late it comes on a busy machine, then for the
# rest of it.
news_holds() { news_now && "$@"; }
await_news() { # command
    wait_for 30 news_holds "$@" || true
    news_settles
}
# Sends a command and waits for its answer, and until the reader's news has stopped coming
# for half a second; `news` holds what was heard meanwhile.
act() {
    heard_from=$(($(wc -l <"$heard") + 1))
    atspi_send "$1"
    shown=$((shown + 1))
    atspi_await "$shown"
    news_settles
    echo "== heard after $1:"
    printf '%s\n' "$news"
}
last_said() { tail -n 1 <<<"$news"; }
said_last() { [ "$(last_said)" = "$1" ]; }
# Fails unless the last part the reader was told of is `wanted`.
last_heard() {
    local said
    await_news said_last "$1"
    said=$(last_said)
    if [ "$said" != "$1" ]; then
        echo "FAIL after $2: the reader was told of '$said', not of '$1'"
        failed=1
    fi
}

# The panel, as the tray opens it, again and again: each opening tells where the focus is.
for opening in 1 2 3 4; do
    act reopen
    last_heard "text: Search number, client or name" "opening the panel ($opening)"
done
# A filter typed there keeps the focus in the field: the reader is told nothing new.
act "type read"
if [ -n "$news" ]; then
    echo "FAIL: typing a filter told the reader of a focus move $(wc -l <<<"$news") times"
    failed=1
fi
check "the panel, filtered" Vok <<'LINES'
text: Search number, client or name [focused, editable]
list item: Project number P26021, City Library · Reading room [focused, selected] {Toggle}
LINES
if grep -q "Harbour Lofts" <<<"$last_tree"; then
    echo "FAIL: the filter typed did not reach the panel's list"
    failed=1
fi

# Analytics' pickers say their choice when they take the focus and as it moves.
act reports
act "focus periodPicker"
last_heard "radio button: Month" "the focus on Period"
act "key Left"
last_heard "radio button: Week" "Left on Period"
act "focus groupingPicker"
last_heard "radio button: People" "the focus on Group by"
act "key Right"
told_other_choice() {
    grep -q '^radio button: ' <<<"$(last_said)" && [ "$(last_said)" != "radio button: People" ]
}
await_news told_other_choice
if ! told_other_choice; then
    echo "FAIL: Right on Group by told the reader of no other choice"
    failed=1
fi

# A status message is spoken wherever the focus is: it shows as a notification, once, however
# many windows show it; the second as the first, over it, though its words are the same.
told_deleted() { grep -q '^notification: Deleted 1 session\.$' <<<"$news"; }
for deletion in 1 2; do
    act delete
    await_news told_deleted
    if [ "$(grep -c '^notification: Deleted 1 session\.$' <<<"$news")" -ne 1 ]; then
        echo "FAIL: the reader was not told once of the message \"Deleted 1 session.\" ($deletion)"
        failed=1
    fi
done

# A question in Help tells the reader that it opened, and that it closed.
act help
act "focus cardRow"
question=$(last_said)
for state in expanded collapsed; do
    act "key Return"
    told_state() { grep -qF -- "$question [$state]" <<<"$news"; }
    await_news told_state
    if [ "$(grep -cF -- "$question [$state]" <<<"$news")" -ne 1 ]; then
        echo "FAIL: Return on the question '$question' did not tell the reader once that it is $state"
        failed=1
    fi
done

# The books editor's Name field is named by its title, for the tree and as the focus lands:
# the editor opens on it.
act administrations
act edit-books
last_heard "text: Name" "opening the books editor"
check "the books editor" "*" <<'LINES'
text: Name <- Name
LINES
exit "$failed"
