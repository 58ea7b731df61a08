#!/usr/bin/env bash
# Shows the Search screen on a headless X server with a private session bus and accessibility
# bus, and lists its results from outside the program as a screen reader would.
# Usage: search-atspi.sh <probe program>. Exits 77 (skipped) without the tools.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../atspi/atspi-session.sh
. "$here/../../atspi/atspi-session.sh"
atspi_session 40 "$0" "$@"

atspi_start_probe "$1"
atspi_await 1

# Past the tree's hidden column header: the cards, the open one saying so, and its sessions.
expected=$(cat <<'NAMES'
Project number P26021, City Library, Reading room · 1 session, 4h
Project number P26014, Harbour Lofts, Facade · 2 sessions, 3h (expanded)
Mar 3, 2026, 2h
Mar 1, 2026, Task, Design, “North elevation”, 1h
NAMES
)
listed=$("$atspi_python" "$here/list-results.py" "Search results")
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
