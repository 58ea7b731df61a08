#!/usr/bin/env bash
# The program on a real desktop: Xfce's panel on a headless X server. Its tray item registers
# and shows the running clock, Activate opens the panel at the point, Escape closes it, as does
# a second click on the item, a click on the item right after a press elsewhere opens it, and
# a second launch with a file hands it to the first and exits.
#   real-desktop.sh <vok> <vok-bench-books>
# Returns 77 (skipped) where xvfb-run, the panel or the X tools are missing.
set -euo pipefail
vok=$1
books=$2
for tool in xvfb-run xfce4-panel xdotool xprop gdbus dbus-run-session; do
    command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done

if [ -z "${VOK_IN_DESKTOP:-}" ]; then
    exec timeout 150 xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
        env VOK_IN_DESKTOP=1 "$0" "$@"
fi

source "$(dirname "$0")/../desktop/host/tray-host.sh"
# Without the clock: its minute turning over between the pictures below would count as the item.
start_tray_host clock || exit $?
export ASAN_OPTIONS=detect_leaks=0
fail() { echo "FAILED: $*"; exit 1; }

# The top bar before the item is in it, to find the item by what it adds.
bar() { xwd -root -silent | convert xwd:- -crop 1280x40+0+0 +repage -strip "png:$1"; }
can_picture=
command -v xwd >/dev/null && command -v convert >/dev/null && can_picture=1
# The bar in `picture` once five pictures in a row came out the same: the panel and its tray
# plug-in, a process of its own, draw when they get to it.
bar_still=0
bar_settled() { # picture
    bar "$1.next"
    if [ -f "$1" ] && cmp -s "$1" "$1.next"; then
        bar_still=$((bar_still + 1))
    else
        bar_still=0
        mv "$1.next" "$1"
    fi
    [ "$bar_still" -ge 5 ]
}
tray_shown() { xdotool search --onlyvisible --class '^wrapper' >/dev/null 2>&1; }
settle_bar() { # picture
    bar_still=0
    rm -f "$1"
    wait_for 60 bar_settled "$1"
}
if [ -n "$can_picture" ]; then
    wait_for 60 tray_shown || echo "the panel showed no tray plug-in"
    settle_bar "$home/bar-before.png" || echo "the bar kept changing"
fi

# Books with a session still running, so the label shows a clock.
"$books" "$XDG_DATA_HOME/Vok" "$XDG_CONFIG_HOME/Vok/settings.json" --running --sessions 20
"$vok" >"$home/vok.log" 2>&1 &
started+=($!)

item=
item_registered() { item=$(registered | head -1) && [ -n "$item" ]; }
wait_for 60 item_registered || fail "the tray item never registered"
service=${item%%/*}
path=/${item#*/}
label=
label_shows_clock() {
    label=$(gdbus call --session --dest "$service" --object-path "$path" \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem XAyatanaLabel)
    [[ $label =~ [0-9]+:[0-9][0-9] ]]
}
wait_for 30 label_shows_clock || true
echo "label: $label"
[[ $label =~ [0-9]+:[0-9][0-9] ]] || fail "the label shows no running clock: $label"

# The host's tooltip window, when one is on screen: the panel's, or its tray plug-in's, which
# runs in a process of its own.
tooltip_shown() {
    local id
    for id in $(xdotool search --onlyvisible --class '^(xfce4-panel|wrapper.*)$' 2>/dev/null ||
        true); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q TOOLTIP && return 0
    done
    return 1
}
no_tooltip() { ! tooltip_shown; }
window=
panel_open() { window=$(vok_panel_window) && [ -n "$window" ]; }
panel_gone() { [ -z "$(vok_panel_window)" ]; }

gdbus call --session --dest "$service" --object-path "$path" \
    --method org.kde.StatusNotifierItem.Activate 1200 20 >/dev/null
wait_for 60 panel_open || fail "Activate opened no panel"
position=$(xdotool getwindowgeometry "$window" | awk '/Position/ {print $2}')
echo "panel at $position"
x=${position%,*}
[ "$x" -ge 0 ] && [ "$((x + 380))" -le 1280 ] || fail "the panel is off the screen at $position"

xdotool key Escape
wait_for 30 panel_gone || fail "Escape left the panel open"

# The host draws a tooltip over the bar when the pointer rests on the item. Opening the panel
# from there must take it away, and nothing of it may stay once the panel is closed: the
# pointer's leaving the item went to the panel, never to the host.
if [ -n "$can_picture" ]; then
    # The panel fetches the item's icon and label after the registration.
    bar_changed() { bar_settled "$1" && ! cmp -s "$home/bar-before.png" "$1"; }
    bar_still=0
    wait_for 60 bar_changed "$home/bar-after.png" || echo "the bar showed no item"
    # Everything left of the tray moved left by the item: the item ends where the change does.
    change=$(convert "$home/bar-before.png" "$home/bar-after.png" -compose difference \
        -composite -colorspace gray -threshold 8% -format '%@' info:)
    width=${change%%x*}
    rest=${change#*+}
    left=${rest%%+*}
    if [ -n "$width" ] && [ "$width" -gt 0 ]; then
        x=$((left + width - 10))
        xdotool mousemove "$x" 12
        if wait_for 30 tooltip_shown; then
            echo "the host shows a tooltip over the item"
            # A click in one stroke. Held a tenth of a second, the press alone opens the panel,
            # whose grab keeps the release from the host, and the host's tooltip then comes back
            # once the panel closes: a fault of its own, not one this check is after.
            xdotool click 1
            wait_for 60 panel_open || fail "a click on the item opened no panel"
            wait_for 30 no_tooltip || fail "the host's tooltip stays over the open panel"
            eval "$(xdotool getwindowgeometry --shell "$window")"
            xdotool mousemove "$((X + WIDTH / 2))" "$((Y + HEIGHT / 2))"
            xdotool key Escape
            wait_for 30 panel_gone || fail "Escape left the panel open"
            # As a person sees the bar two seconds after: a host's tooltip may still fade, or
            # flash as its plug-in gets the pointer back, in between.
            sleep 2
            no_tooltip || fail "the host's tooltip stays on the bar once the panel closed" \
                "(the panel was at $X,$Y ${WIDTH}x$HEIGHT, the pointer $(xdotool getmouselocation))"
            echo "no tooltip over the open panel nor after it"
        else
            echo "the host showed no tooltip over the item here: not checked"
        fi
        # A click on the item while the panel shows closes it, and it stays closed: the press
        # reaches the panel first, the host's word of the same click comes after.
        xdotool mousemove "$x" 12 click 1
        wait_for 60 panel_open || fail "a click on the item opened no panel"
        xdotool click 1
        wait_for 30 panel_gone || fail "a second click on the item left the panel open"
        holds_for 2 panel_gone || fail "a second click on the item closed the panel and opened it again"
        echo "a second click on the item closes the panel"
        # A press elsewhere closes it, and a click on the item right after opens it: the host
        # tells where its click was, which is not where the press that closed the panel was.
        xdotool click 1
        wait_for 60 panel_open || fail "a click on the item opened no panel"
        # The click on the item waits until the panel is gone: while its grab lasts, the
        # click would go to the panel rather than to the host.
        xdotool mousemove 640 500 click 1
        wait_for 30 panel_gone || fail "a press elsewhere left the panel open"
        xdotool mousemove "$x" 12 click 1
        wait_for 30 panel_open || fail "a click on the item right after a press elsewhere" \
            "opened no panel"
        holds_for 1 panel_open || fail "the panel opened by a click right after a press" \
            "elsewhere closed again"
        xdotool key Escape
        wait_for 30 panel_gone || fail "Escape left the panel open"
        echo "a click on the item right after a press elsewhere opens the panel"
    fi
fi

echo "not a vok file" >"$home/opened.vok"
timeout 60 "$vok" "$home/opened.vok" || fail "the second launch did not hand over and exit"
# A file that is neither hours nor an invitation is named by its own name.
file_window_open() { xdotool search --onlyvisible --name '^opened\.vok$' >/dev/null 2>&1; }
wait_for 60 file_window_open || fail "the first program opened no file window"
echo "passed"
