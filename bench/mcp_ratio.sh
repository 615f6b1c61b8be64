#!/usr/bin/env bash
# The MCP server against its yardsticks, as ratios in one run:
#   1. `CorvantisMCP hook beat` (an agent log of 10,000 entries) against /bin/true;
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
# A tool-use event of a session that holds an open declaration: the full decision path.
printf '{"hook_event_name":"PostToolUse","session_id":"session-0"}' > "$home/hook.json"

ns() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
: > "$home/a"; : > "$home/b"; : > "$home/r"
for _ in $(seq "$rounds"); do
  t0=$(ns); HOME="$home" "$server" hook beat < "$home/hook.json"; t1=$(ns)
  /bin/true < "$home/hook.json"; t2=$(ns)
  echo $((t1 - t0)) >> "$home/a"; echo $((t2 - t1)) >> "$home/b"
  awk -v a=$((t1 - t0)) -v b=$((t2 - t1)) 'BEGIN {printf "%.4f\n", a / b}' >> "$home/r"
done
echo "hook beat (10,000-entry agent log) vs /bin/true:"
echo "  hook beat median $(median < "$home/a") ns, /bin/true median $(median < "$home/b") ns"
echo "  ratio (median of paired runs): $(median < "$home/r")"

echo "spawn + initialize + tools/list vs @modelcontextprotocol/server-memory:"
HOME="$home" node "$peer/spawn-exchange.mjs" "$rounds" -- "$server" -- \
  node "$peer/node_modules/@modelcontextprotocol/server-memory/dist/index.js" | sed 's/^/  /'
