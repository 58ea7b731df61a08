# Shared by the checks that read the program's windows from outside over a real accessibility
# bus: a headless X server, a private session bus with its accessibility bus, the probe program
# started with Qt's bridge on, and waiting for its answers. Source it, then call
#   atspi_session <seconds> "$0" "$@"
# first; skips (exit 77) where a tool is missing.

# Debian's Python, which the packaged bindings belong to, before any other on the path.
atspi_python=/usr/bin/python3
[ -x "$atspi_python" ] || atspi_python=python3
atspi_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
atspi_home=
atspi_probe_pid=
# shellcheck source=../../desktop/waiting.sh
. "$atspi_dir/../../desktop/waiting.sh"

# Runs the calling script again inside xvfb-run and dbus-run-session, for at most `seconds`
# (they end the X server, the bus and its accessibility bus with it); inside, gives it a
# private home.
atspi_session() {
    local seconds=$1
    shift
    if [ -z "${VOK_ATSPI_INSIDE:-}" ]; then
        local tool
        for tool in xvfb-run dbus-run-session "$atspi_python"; do
            if ! command -v "$tool" >/dev/null; then
                echo "skipped: $tool is not installed"
                exit 77
            fi
        done
        if [ ! -x /usr/libexec/at-spi-bus-launcher ]; then
            echo "skipped: at-spi2-core is not installed"
            exit 77
        fi
        if ! "$atspi_python" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null; then
            echo "skipped: gir1.2-atspi-2.0 is not installed"
            exit 77
        fi
        export VOK_ATSPI_INSIDE=1
        exec timeout --kill-after=5 "$seconds" \
            xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$@"
    fi
    atspi_home=$(mktemp -d)
    trap atspi_cleanup EXIT
    # A step that fails ends the check under `set -e`: it says which, and what the probe said.
    set -E
    trap 'atspi_failed_step "$LINENO" "$BASH_COMMAND" "$?"' ERR
    export XDG_RUNTIME_DIR=$atspi_home/runtime HOME=$atspi_home
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}

atspi_failed_step() {
    echo "FAIL: a step ended the check (line $1: $2, status $3)"
    if [ -n "$atspi_home" ] && [ -f "$atspi_home/probe.err" ]; then
        echo "-- what the probe said:"
        cat "$atspi_home/probe.err"
    fi
}

atspi_cleanup() {
    exec 3>&- 2>/dev/null || true
    if [ -n "$atspi_probe_pid" ]; then
        kill "$atspi_probe_pid" 2>/dev/null || true
        wait "$atspi_probe_pid" 2>/dev/null || true
    fi
    rm -rf "$atspi_home"
}

# Starts the probe with Qt's accessibility bridge on. Its standard input is this shell's
# descriptor 3 (`echo command >&3`), its output and errors are in $atspi_home.
atspi_start_probe() {
    mkfifo "$atspi_home/in"
    QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
        ASAN_OPTIONS=detect_leaks=0 "$1" <"$atspi_home/in" >"$atspi_home/probe.out" \
        2>"$atspi_home/probe.err" &
    atspi_probe_pid=$!
    exec 3>"$atspi_home/in"
}

# Sends the probe a command.
atspi_send() {
    # A write to a probe that ended would end this shell without a word.
    if ! atspi_probe_alive; then
        echo "FAIL: the probe ended before it was sent '$1'"
        exit 1
    fi
    echo "$1" >&3
}

# Waits until the probe answered `count` lines (its start and each command); fails the check
# with the probe's errors when it does not.
atspi_await() {
    local _
    for _ in $(seq 300); do
        [ "$(grep -c '^ready' "$atspi_home/probe.out" 2>/dev/null || true)" -ge "$1" ] && return 0
        kill -0 "$atspi_probe_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "FAIL: the probe did not show the screen"
    cat "$atspi_home/probe.err"
    exit 1
}

# Whether the probe still runs; prints its errors when it does not.
atspi_probe_alive() {
    kill -0 "$atspi_probe_pid" 2>/dev/null && return 0
    cat "$atspi_home/probe.err"
    return 1
}

# Waits until `file` has stopped growing for `tenths` tenths of a second, ten times that at
# most: until what a listener hears has stopped coming.
atspi_quiet() {
    local file=$1 tenths=$2 count last=-1 still=0 _
    for _ in $(seq $((tenths * 10))); do
        count=$(wc -l <"$file")
        if [ "$count" -eq "$last" ]; then
            still=$((still + 1))
            [ "$still" -ge "$tenths" ] && return 0
        else
            still=0
            last=$count
        fi
        sleep 0.1
    done
}
