#!/usr/bin/env bash
# Our diagram parser against the mermaid package on the same corpus, in one run.
# usage: bench/diagrams_ratio.sh [build dir]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
js="$root/tests/diagrams/js"
[ -d "$js/node_modules/mermaid" ] || (cd "$js" && npm ci --no-audit --no-fund --loglevel=error)
cd "$js"
node bench-peer.mjs "$root/tests/diagrams/corpus" "$build/bench/bench_diagrams"
