#!/usr/bin/env bash
# Builds bench_htmlreport in release mode and times the studio report of a year of 100,000
# sessions in headless Chromium. Usage: bench/htmlreport_render.sh [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${VOK_BENCH_BUILD:-$here/build/release}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bench_htmlreport --parallel "${VOK_JOBS:-$(nproc)}"
if [ ! -d "$here/tests/web/node_modules/playwright-core" ]; then
    (cd "$here/tests/web" && npm ci --no-audit --no-fund)
fi
node "$here/bench/htmlreport_render.mjs" "$build/bench/bench_htmlreport" "${1:-5}"
