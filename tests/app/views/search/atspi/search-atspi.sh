#!/usr/bin/env bash
# Shows the Search screen on a headless X server with a private session bus and accessibility
# bus, and lists its results from outside the program as a screen reader would.
# Usage: search-atspi.sh <probe program>. Exits 77 (skipped) without the tools.
set -euo pipefail

probe=$1
here=$(cd "$(dirname "$0")" && pwd)
# Debian's Python, which the packaged bindings belong to, before any other on the path.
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
    # xvfb-run ends its X server and dbus-run-session its bus (and the bus's accessibility
    # bus) when the script below ends.
    export VOK_ATSPI_INSIDE=1
    exec timeout --kill-after=5 40 \
        xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$0" "$@"
fi

home=$(mktemp -d)
probe_pid=
cleanup() {
    if [ -n "$probe_pid" ]; then
        kill "$probe_pid" 2>/dev/null || true
        wait "$probe_pid" 2>/dev/null || true
    fi
    rm -rf "$home"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$home/runtime HOME=$home
mkdir -m 700 "$XDG_RUNTIME_DIR"

QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    ASAN_OPTIONS=detect_leaks=0 "$probe" >"$home/probe.out" 2>"$home/probe.err" &
probe_pid=$!
for _ in $(seq 100); do
    grep -q ready "$home/probe.out" 2>/dev/null && break
    kill -0 "$probe_pid" 2>/dev/null || break
    sleep 0.1
done
if ! grep -q ready "$home/probe.out"; then
    echo "FAIL: the probe did not show the screen"
    cat "$home/probe.err"
    exit 1
fi

# Past the tree's hidden column header: the cards, the open one saying so, and its sessions.
expected=$(cat <<'NAMES'
Project number P26021, City Library, Reading room · 1 session, 4h
Project number P26014, Harbour Lofts, Facade · 2 sessions, 3h (expanded)
Mar 3, 2026, 2h
Mar 1, 2026, Task, Design, “North elevation”, 1h
NAMES
)
listed=$("$python" "$here/list-results.py" "Search results")
got=$(printf '%s\n' "$listed" | grep -v '^table column header:' | sed 's/^[^:]*: //')
if [ "$got" != "$expected" ]; then
    echo "FAIL: the accessibility bus lists"
    printf '%s\n' "$listed"
    echo "expected"
    printf '%s\n' "$expected"
    exit 1
fi
echo "the accessibility bus lists the search results by name:"
printf '%s\n' "$listed"
