#!/usr/bin/env bash
# Whole-process figures of the tray program on a real tray host (Xfce's panel under Xvfb):
# start to tray item registered, resident memory after start, and CPU use while a session
# runs, with 100,000 sessions and 2,000 projects in the books.
#   bench/tray_startup.sh [path to vok] [other program to compare, e.g. ktimetracker]
# (ktimetracker, KDE's time tracker, is installed when it is asked for and missing.)
# Each run starts from a fresh home folder. Needs xvfb-run, xfce4-panel and gdbus.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
vok=${1:-$here/build/release/src/app/vok}
other=${2:-}
books=${VOK_BENCH_BOOKS:-$here/build/release/bench/vok-bench-books}
runs=${RUNS:-5}

if [ -z "${VOK_IN_DESKTOP:-}" ]; then
    # The native peer the figures are held against, installed on request.
    if [ "$(basename "${other:-none}")" = ktimetracker ] && ! command -v ktimetracker >/dev/null; then
        "$here/scripts/install-deps" ktimetracker
        other=$(command -v ktimetracker)
    fi
    exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
        env VOK_IN_DESKTOP=1 RUNS="$runs" VOK_BENCH_BOOKS="$books" "$0" "$vok" "$other"
fi

source "$here/tests/app/desktop/host/tray-host.sh"
start_tray_host || exit $?
base=$home
count() { registered | wc -l; }

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# One run: prints "<ms to registered> <resident kB after 2 s> <CPU % over 10 s>".
measure() {
    local program=$1 folder=$2 before start pid ms=timeout rss cpu t0 t1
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
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$ms $rss $cpu"
}

# The median, least and most of one column of a results file.
column() {
    cut -d' ' -f"$2" "$1" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)], v[1], v[NR]}'
}

report() {
    local name=$1 file=$2 ms rss cpu
    read -r -a ms <<<"$(column "$file" 1)"
    read -r -a rss <<<"$(column "$file" 2)"
    read -r -a cpu <<<"$(column "$file" 3)"
    printf '%-14s start to tray item registered: median %s ms (min %s, max %s)\n' "$name" "${ms[@]}"
    printf '%-14s resident after start: median %s MB (min %s, max %s)\n' "$name" \
        $(for kb in "${rss[@]}"; do awk -v k="$kb" 'BEGIN {printf "%.1f ", k / 1024}'; done)
    printf '%-14s CPU while a session runs: median %s%% (min %s, max %s)\n' "$name" "${cpu[@]}"
}

for i in $(seq "$runs"); do
    books_home=$base/vok-$i
    "$books" "$books_home/.local/share/Vok" "$books_home/.config/Vok/settings.json" --running
    measure "$vok" "$books_home" >> "$base/vok.txt"
    if [ -n "$other" ]; then
        mkdir -p "$base/other-$i"
        measure "$other" "$base/other-$i" >> "$base/other.txt"
    fi
done
report vok "$base/vok.txt"
[ -z "$other" ] || report "$(basename "$other")" "$base/other.txt"
