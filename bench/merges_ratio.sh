#!/bin/sh
# Runs the document-merge benchmark and its git merge-file peer side by side and prints the
# ratios and the growth when the documents double. Build Release for figures worth quoting.
# Usage: bench/merges_ratio.sh [build-dir] [benchmark flags...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../build"}
[ $# -gt 0 ] && shift
command -v git >/dev/null 2>&1 || { echo "git is needed as the merge peer" >&2; exit 1; }
cmake --build "$build" --target bench_merges >/dev/null
exec "$build/bench/bench_merges" "$@"
