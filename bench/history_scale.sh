#!/usr/bin/env bash
# Times History's month step (the read and the painted frame, list and calendar) at
# QT_SCALE_FACTOR=1 and 2 in alternating rounds, so that load on the machine weighs on both
# alike, and prints each round's figures and the medians. Goal: scale 2 within twice scale 1.
# Usage: bench/history_scale.sh [rounds]   (VOK_BENCH_BUILD: a release build to use)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${VOK_BENCH_BUILD:-$here/build/release}"
rounds="${1:-5}"
if [ -z "${VOK_BENCH_BUILD:-}" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DVOK_BUILD_TESTS=ON -DVOK_BUILD_BENCH=ON >/dev/null
    cmake --build "$build" --target bench_views_history --parallel "${VOK_JOBS:-$(nproc)}"
fi
bench="$build/bench/bench_views_history"
results=$(mktemp)
trap 'rm -f "$results"' EXIT

for ((round = 1; round <= rounds; round++)); do
    for scale in 1 2; do
        QT_SCALE_FACTOR=$scale "$bench" --benchmark_filter='^BM_StepMonth/' \
            --benchmark_min_time=0.5 --benchmark_format=csv 2>/dev/null |
            awk -F, -v scale="$scale" -v round="$round" '
                /^name,/ { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); column[$i] = i }; next }
                /^"BM_StepMonth/ {
                    layout = $1 ~ /calendar:1/ ? "calendar" : "list"
                    printf "%s %s %d %.2f %.2f\n", layout, scale, round,
                        $column["real_time"], $column["model_ms"]
                }' >>"$results"
    done
done

echo "layout   scale round   step_ms  model_ms"
sort -k1,1 -k3,3n -k2,2n "$results" | awk '{ printf "%-8s %5s %5s %9.2f %9.2f\n", $1, $2, $3, $4, $5 }'
echo
echo "medians: layout  scale1_ms  scale2_ms  ratio"
for layout in list calendar; do
    one=$(awk -v l="$layout" '$1 == l && $2 == 1 { print $4 }' "$results" | sort -n |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    two=$(awk -v l="$layout" '$1 == l && $2 == 2 { print $4 }' "$results" | sort -n |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    awk -v l="$layout" -v a="$one" -v b="$two" \
        'BEGIN { printf "         %-8s %9.2f  %9.2f  %5.2f\n", l, a, b, (a > 0 ? b / a : 0) }'
done
