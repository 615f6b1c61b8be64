#!/bin/sh
# Runs the block-index benchmark and its git peer side by side and prints the ratios.
# Usage: bench/ledger_ratio.sh [build-dir] [benchmark flags...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../build"}
[ $# -gt 0 ] && shift
command -v git >/dev/null 2>&1 || { echo "git is needed as the diff peer" >&2; exit 1; }
cmake --build "$build" --target bench_ledger >/dev/null
exec "$build/bench/bench_ledger" "$@"
