#!/usr/bin/env bash
# Benchmarks: figures to read, never pass/fail.   run-bench.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
echo "=== native ==="
"$build/pv_bench" --benchmark_counters_tabular=true
echo "=== window (Xvfb) ==="
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data PLUMVALE_E2E_BINARY=$PWD/$build/plumvale-automation
dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1200x24" node bench/window.bench.mjs 2> >(grep -v "^dbus-daemon\|SpiRegistry" >&2)
echo "=== interface (Vitest bench, fake IndexedDB) ==="
(cd web && npx vitest bench --run library)
