# Sourced by the checks on a headless desktop: they wait for what they need to see, however
# busy the machine, rather than for a fixed time.

# Runs the command every tenth of a second until it succeeds; fails after `seconds`.
wait_for() { # seconds, then a command
    local tries=$(($1 * 10))
    shift
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

# Succeeds when the command succeeds every tenth of a second for `seconds`: for what must not
# happen, a window to watch rather than one look at its end.
holds_for() { # seconds, then a command
    local tries=$(($1 * 10))
    shift
    while [ "$tries" -gt 0 ]; do
        "$@" || return 1
        tries=$((tries - 1))
        sleep 0.1
    done
}

# A window manager runs on the X server.
wm_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
