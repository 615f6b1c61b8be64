#!/usr/bin/env bash
# The MCP server against its yardsticks, as ratios in one run:
#   1. `CorvantisMCP hook beat` (an agent log of 10,000 entries) against /bin/true, for each hook
#      event that marks the agent clock;
#   2. spawn + initialize + tools/list against the npm reference server
#      @modelcontextprotocol/server-memory.
# usage: bench/mcp_ratio.sh [build dir] [rounds]   (default: build, 30)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-30}
server="$build/src/mcp/CorvantisMCP"
peer="$root/bench/mcp"
[ -d "$peer/node_modules/@modelcontextprotocol/server-memory" ] || (cd "$peer" && npm ci --no-audit --no-fund --loglevel=error)

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
node "$peer/make-agent-log.mjs" "$home" 10000
ns() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# Every hook event that marks the clock, for a session that holds an open declaration: the full
# decision path. PostToolUse first: the event an agent sends most.
echo "hook beat (10,000-entry agent log) vs /bin/true, by hook event:"
for event in PostToolUse PreToolUse UserPromptSubmit SubagentStop Stop SessionEnd; do
  printf '{"hook_event_name":"%s","session_id":"session-0"}' "$event" > "$home/hook.json"
  : > "$home/a"; : > "$home/b"; : > "$home/r"
  for _ in $(seq "$rounds"); do
    t0=$(ns); HOME="$home" "$server" hook beat < "$home/hook.json"; t1=$(ns)
    /bin/true < "$home/hook.json"; t2=$(ns)
    echo $((t1 - t0)) >> "$home/a"; echo $((t2 - t1)) >> "$home/b"
    awk -v a=$((t1 - t0)) -v b=$((t2 - t1)) 'BEGIN {printf "%.4f\n", a / b}' >> "$home/r"
  done
  printf '  %-16s ratio (median of paired runs): %s  (hook beat median %s ns, /bin/true median %s ns)\n' \
    "$event" "$(median < "$home/r")" "$(median < "$home/a")" "$(median < "$home/b")"
done

echo "spawn + initialize + tools/list vs @modelcontextprotocol/server-memory:"
HOME="$home" node "$peer/spawn-exchange.mjs" "$rounds" -- "$server" -- \
  node "$peer/node_modules/@modelcontextprotocol/server-memory/dist/index.js" | sed 's/^/  /'
