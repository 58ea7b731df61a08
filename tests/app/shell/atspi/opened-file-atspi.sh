#!/usr/bin/env bash
# A ".vok" file handed over while the program shows no window, as the file manager hands it
# over from its own focused window, under a window manager, heard from outside over the
# accessibility bus: the window that opens is active and stays so, the reader is told once of
# the control that has the focus (Add to … in a review, the name in an invitation), and Tab,
# typed as a person types it, moves the focus with one event. Each kind twice. Then a join
# answered while a session runs and the main window shows is told once, and neither the join
# nor an add moves the focus as its window goes. A file that is neither kind tells its reason as
# its window opens; an archive added while no window of the program shows is told once, when
# the panel opens later.
# Usage: opened-file-atspi.sh <probe program>. Exits 77 (skipped) without the tools.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../views/atspi/atspi-session.sh
. "$here/../../views/atspi/atspi-session.sh"
for tool in xfwm4 xdotool xlogo; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
atspi_session 240 "$0" "$@"

xfwm4 --compositor=off >"$atspi_home/xfwm4.log" 2>&1 &
# Who is active is the window manager's to say: without it nothing here can hold. On a busy
# machine it can take far longer than usual to start.
if ! wait_for 60 wm_runs; then
    echo "FAIL: xfwm4 did not start:"
    cat "$atspi_home/xfwm4.log"
    exit 1
fi
# The file manager: another program's window, with the focus a person's click gave it.
xlogo -geometry 300x200+40+60 &
manager=
manager_shows() {
    manager=$(xdotool search --onlyvisible --class xlogo 2>/dev/null | head -1 || true)
    [ -n "$manager" ]
}
wait_for 60 manager_shows || { echo "FAIL: the stand-in file manager never showed"; exit 1; }

atspi_start_probe "$1"
atspi_await 1
heard=$atspi_home/heard
"$atspi_python" "$here/../../views/main/atspi/hear-focus.py" vok-file-probe --windows \
    >"$heard" 2>"$heard.err" &
hearing=$!
trap 'kill "$hearing" 2>/dev/null || true; atspi_cleanup' EXIT
for _ in $(seq 100); do
    grep -q '^listening' "$heard" 2>/dev/null && break
    sleep 0.1
done

shown=1
failed=0
manager_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$manager" ]; }
# What the reader was told since line `from` of what was heard, once it stopped coming for a
# second (the window manager and the program's later tries to front the window included).
# With a `gate`, a command that reads the news so far: first waits, up to 30 s, until the gate
# holds, so that a busy machine's late news is waited for, not taken for silence.
news_since() {
    local from=$1 gate=${2:-}
    if [ -n "$gate" ]; then
        for _ in $(seq 300); do
            "$gate" < <(tail -n +"$((from + 1))" "$heard") && break
            sleep 0.1
        done
    fi
    atspi_quiet "$heard" 10
    tail -n +"$((from + 1))" "$heard"
}
# Sends a command to the probe and waits for its answer.
probe() {
    atspi_send "$1"
    shown=$((shown + 1))
    atspi_await "$shown"
}
# Sends a command; `news` is then what the reader was told of it (see news_since).
hear() { # command [gate]
    local from
    from=$(wc -l <"$heard")
    probe "$1"
    news=$(news_since "$from" "${2:-}")
}
# The lines of the news on stdin that tell of a focus. Parts that showed and went before a
# reader could look are no news; nor are windows and notifications.
focus_lines() {
    grep -v '^window \|^notification: \|^unreadable (object:state-changed:showing)' || true
}
# The gates: what a check below cannot do without.
heard_wanted() { grep -qxF "$wanted"; }
heard_a_focus() { [ -n "$(focus_lines)" ]; }
heard_joined() { grep -qxF 'notification: Joined Atelier.'; }
heard_why_broken() {
    local news
    news=$(cat)
    grep -q '^notification: broken-[0-9]*\.vok is not a Vok file\.$' <<<"$news" &&
        grep -q '^push button: Close$' <<<"$news"
}
heard_added() { grep -q '^notification: Added '; }
fail() {
    echo "FAIL: $*"
    failed=1
}

for kind in review answer review answer; do
    case $kind in
    review) wanted="push button: Add to Local" ;;
    answer) wanted="text: Your name" ;;
    esac
    # The file manager has the focus, clicked just now; no window of the program shows.
    xdotool mousemove --window "$manager" 150 100 mousedown 1
    sleep 0.1
    xdotool mouseup 1
    if ! wait_for 30 manager_active; then
        fail "a click left the stand-in file manager ($manager) inactive; active:" \
            "$(xdotool getactivewindow 2>&1 || true)"
        cat "$atspi_home/xfwm4.log"
    fi
    hear "file $kind" heard_wanted
    echo "== heard as the $kind opened:"
    printf '%s\n' "$news"
    focused=$(focus_lines <<<"$news")
    # Where the file takes over a second to read, on a busy machine, its progress shows first
    # with the focus on its Cancel: then the reader hears that, and the opened screen once.
    [ "$focused" = "$wanted" ] || [ "$focused" = "push button: Cancel"$'\n'"$wanted" ] ||
        fail "the $kind's opening told the reader of '$focused', not once of '$wanted'"
    last_window=$(grep '^window ' <<<"$news" | tail -n 1 || true)
    [[ $last_window == "window activate: "* ]] ||
        fail "the $kind's window is not left active: '$last_window'"

    # Tab as a person types it, to whatever window has the keyboard.
    before=$(wc -l <"$heard")
    xdotool key Tab
    news=$(news_since "$before" heard_a_focus)
    echo "== heard after Tab:"
    printf '%s\n' "$news"
    moved=$(focus_lines <<<"$news")
    if [ "$(grep -c . <<<"$moved")" -ne 1 ] || [ "$moved" = "$wanted" ]; then
        fail "Tab in the $kind told the reader of '$moved', not of one other control"
    fi

    probe close
done
# An invitation answered in its window while a session runs and the main window shows History:
# the switch of books stops the session, and the reader hears each outcome once, in order.
for command in start main "file answer"; do
    probe "$command"
done
news_since "$(wc -l <"$heard")" >/dev/null
hear join heard_joined
told=$(grep '^notification: ' <<<"$news" || true)
echo "== told as the join ended:"
printf '%s\n' "$news"
[ "$told" = "notification: Logged 5m to Facade."$'\n'"notification: Joined Atelier." ] ||
    fail "the join told the reader '$told', not once of the stop and once of the join"
# The window goes as it is: no other face, no focus on its Close on the way.
! grep -q '^push button: Close' <<<"$news" ||
    fail "the join moved the focus to Close as its window went"

# Nothing of the program in sight again.
probe hide
# A file that is neither kind: its reason is heard as its window opens, beside its Close.
hear "file broken" heard_why_broken
echo "== heard as the unreadable file's window opened:"
printf '%s\n' "$news"
grep -q '^notification: broken-[0-9]*\.vok is not a Vok file\.$' <<<"$news" ||
    fail "the unreadable file's window did not say why"
grep -q '^push button: Close$' <<<"$news" || fail "the unreadable file's window is not on Close"
probe close

# An archive added from its window alone: nothing is told as the window goes; the panel,
# opened later, tells it once.
probe "file review"
news_since "$(wc -l <"$heard")" >/dev/null
hear add
echo "== heard as the add ended:"
printf '%s\n' "$news"
moved=$(grep -v '^window \|^unreadable (object:state-changed:showing)' <<<"$news" || true)
[ -z "$moved" ] || fail "the add told the reader '$moved' as its window went"
hear panel heard_added
told=$(grep '^notification: ' <<<"$news" || true)
echo "== told as the panel opened:"
printf '%s\n' "$told"
[[ $told =~ ^"notification: Added 1 session, 1h, to "[^$'\n']*\.$ ]] ||
    fail "the panel told the reader '$told', not once that the archive was added"
atspi_probe_alive || failed=1
exit "$failed"
