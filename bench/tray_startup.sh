#!/usr/bin/env bash
# Whole-process figures of the tray program on a real tray host (Xfce's panel under Xvfb):
# start to tray item registered, resident memory after start (and its peak), and CPU use
# while a session runs, with books of 100,000 and of 1,000,000 sessions over 2,000 projects.
#   bench/tray_startup.sh [path to vok] [other program to compare, e.g. ktimetracker]
#   SESSIONS="100000 1000000" RUNS=5 set the sizes of the books and the runs of each.
# (ktimetracker, KDE's time tracker, is installed when it is asked for and missing.)
# Each run starts from a fresh home folder holding a copy of books made once per size.
# Needs xvfb-run, xfce4-panel and gdbus.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
vok=${1:-$here/build/release/src/app/vok}
other=${2:-}
books=${VOK_BENCH_BOOKS:-$here/build/release/bench/vok-bench-books}
runs=${RUNS:-5}
sizes=${SESSIONS:-100000 1000000}

if [ -z "${VOK_IN_DESKTOP:-}" ]; then
    # The native peer the figures are held against, installed on request.
    if [ "$(basename "${other:-none}")" = ktimetracker ] && ! command -v ktimetracker >/dev/null; then
        "$here/scripts/install-deps" ktimetracker
        other=$(command -v ktimetracker)
    fi
    exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
        env VOK_IN_DESKTOP=1 RUNS="$runs" SESSIONS="$sizes" VOK_BENCH_BOOKS="$books" "$0" "$vok" "$other"
fi

source "$here/tests/app/desktop/host/tray-host.sh"
start_tray_host || exit $?
base=$home
count() { registered | wc -l; }

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# One run: prints "<ms to registered> <resident kB after 2 s> <CPU % over 10 s> <peak kB>".
measure() {
    local program=$1 folder=$2 before start pid ms=timeout rss cpu t0 t1 peak
    before=$(count)
    start=$(date +%s%N)
    HOME=$folder XDG_CONFIG_HOME=$folder/.config XDG_DATA_HOME=$folder/.local/share \
        "$program" >/dev/null 2>&1 &
    pid=$!
    started+=("$pid")
    for _ in $(seq 2000); do
        if [ "$(count)" -gt "$before" ]; then
            ms=$(( ($(date +%s%N) - start) / 1000000 ))
            break
        fi
        sleep 0.005
    done
    sleep 2
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
    t0=$(cpu_ticks "$pid")
    sleep 10
    t1=$(cpu_ticks "$pid")
    cpu=$(awk -v d=$((t1 - t0)) -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.2f", 100 * d / hz / 10}')
    peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$ms $rss $cpu $peak"
}

# The median, least and most of one column of a results file.
column() {
    cut -d' ' -f"$2" "$1" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)], v[1], v[NR]}'
}

mb() { for kb in "$@"; do awk -v k="$kb" 'BEGIN {printf "%.1f ", k / 1024}'; done; }

report() {
    local name=$1 file=$2 ms rss cpu peak
    read -r -a ms <<<"$(column "$file" 1)"
    read -r -a rss <<<"$(column "$file" 2)"
    read -r -a cpu <<<"$(column "$file" 3)"
    read -r -a peak <<<"$(column "$file" 4)"
    printf '%-22s start to tray item registered: median %s ms (min %s, max %s)\n' "$name" "${ms[@]}"
    printf '%-22s resident after start: median %s MB (min %s, max %s)\n' "$name" $(mb "${rss[@]}")
    printf '%-22s peak resident: median %s MB (min %s, max %s)\n' "$name" $(mb "${peak[@]}")
    printf '%-22s CPU while a session runs: median %s%% (min %s, max %s)\n' "$name" "${cpu[@]}"
}

for size in $sizes; do
    made=$base/books-$size
    "$books" "$made/.local/share/Vok" "$made/.config/Vok/settings.json" --running --sessions "$size"
    for i in $(seq "$runs"); do
        books_home=$base/vok-$size-$i
        cp -a "$made" "$books_home"
        measure "$vok" "$books_home" >> "$base/vok-$size.txt"
        rm -rf "$books_home"
    done
done
if [ -n "$other" ]; then
    for i in $(seq "$runs"); do
        mkdir -p "$base/other-$i"
        measure "$other" "$base/other-$i" >> "$base/other.txt"
    done
fi
for size in $sizes; do
    report "vok, $size sessions" "$base/vok-$size.txt"
done
[ -z "$other" ] || report "$(basename "$other")" "$base/other.txt"
