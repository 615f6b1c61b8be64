#!/usr/bin/env bash
# Peak resident memory of bench_store completing tasks in generated vaults of 1,000, 5,000 and
# 10,000 tasks, against the same run on a 2-task vault: what the documents add, and that as a
# multiple of their size in text.
# usage: bench/store_memory.sh [build dir] [runs]   (default: build, 3; median of runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-3}
bench="$build/bench/bench_store"
[[ -x "$bench" ]] || { echo "build bench_store first" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "GNU time is not installed (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
peak_kb() { # tasks
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%M' -o "$work/rss" "$bench" --tasks="$1" \
      --benchmark_filter=BM_CompleteOneTask --benchmark_min_time=0.2 > /dev/null 2>&1
    cat "$work/rss"
  done | median
}
text_bytes() { "$bench" --tasks="$1" --document-bytes; }
base=$(peak_kb 2)
echo "bench_store completing tasks — 2-task vault: ${base} KB peak"
for n in 1000 5000 10000; do
  kb=$(peak_kb "$n")
  text=$(text_bytes "$n")
  awk -v n="$n" -v kb="$kb" -v base="$base" -v text="$text" 'BEGIN {
    added = (kb - base) * 1024
    printf "  %5d tasks: %6d KB peak, %6d KB over 2 tasks; documents %5d KB; added / documents %.2f (target at most 10)\n",
           n, kb, kb - base, text / 1024, added / text }'
done
