#!/usr/bin/env bash
# Peak resident memory of CorvantisMCP answering list_tasks (default arguments, and with done
# tasks and notes) on generated vaults of 1,000 and 10,000 tasks, against the same server on
# an empty vault: what the documents add, and that as a multiple of their size in text.
# usage: bench/mcp_list_tasks_memory.sh [build dir] [runs]   (default: build, 5; median of runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
server="$build/src/mcp/CorvantisMCP"
writer="$build/bench/bench_plan"
[[ -x "$server" && -x "$writer" ]] || { echo "build CorvantisMCP and bench_plan first" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "GNU time is not installed (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"
requests() {
  printf '%s\n' '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}}' \
    '{"jsonrpc":"2.0","method":"notifications/initialized"}' \
    "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"list_tasks\",\"arguments\":$1}}"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
peak_kb() { # home, arguments
  for _ in $(seq "$runs"); do
    requests "$2" | HOME="$1" /usr/bin/time -f '%M' -o "$work/rss" "$server" > /dev/null
    cat "$work/rss"
  done | median
}

mkdir -p "$work/empty/scheduler"
for n in 1000 10000; do
  mkdir -p "$work/$n"
  "$writer" --tasks="$n" --write-vault="$work/$n/scheduler"
  rm "$work/$n/scheduler/tasks.json"
done
for args in '{}' '{"include_done":true,"include_notes":true}'; do
  base=$(peak_kb "$work/empty" "$args")
  echo "list_tasks $args — empty vault: ${base} KB peak"
  for n in 1000 10000; do
    text=$(cat "$work/$n/scheduler"/*.md | wc -c)
    kb=$(peak_kb "$work/$n" "$args")
    awk -v n="$n" -v kb="$kb" -v base="$base" -v text="$text" 'BEGIN {
      added = (kb - base) * 1024
      printf "  %5d tasks: %6d KB peak, %6d KB over empty; documents %5d KB; added / documents %.2f (target at most 3)\n",
             n, kb, kb - base, text / 1024, added / text }'
  done
done
