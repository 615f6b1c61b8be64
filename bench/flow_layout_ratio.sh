#!/usr/bin/env bash
# Our flowchart layout against dagre on the same graphs, in one run each.
# usage: bench/flow_layout_ratio.sh [build dir]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
js="$root/bench/flowlayout"
[ -d "$js/node_modules/@dagrejs/dagre" ] || (cd "$js" && npm ci --no-audit --no-fund --loglevel=error)
cd "$js"
node compare.mjs "$build/bench/bench_flow_layout"
