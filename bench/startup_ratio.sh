#!/usr/bin/env bash
# From process start to the first painted main window, `corvantis` on a 1,000-task vault against
# a minimal Qt Widgets program that shows one empty window, side by side in one run on a private
# X server (Xvfb). Prints both medians and the median of the paired ratios (target: at most 2).
# usage: bench/startup_ratio.sh [build dir] [rounds]   (default: build, 20)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-20}
app="$build/src/app/corvantis"
peer="$build/bench/startup_peer"

work=$(mktemp -d)
cleanup() {
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A private display.
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ xvfb <&3
read -r display <&3
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb

# A home with a vault of 1,000 open tasks over five projects, and no session bus.
mkdir -p "$work/scheduler" "$work/run"
chmod 700 "$work/run"
{
  echo "# Todos"
  echo
  for i in $(seq 1 1000); do
    echo "- [ ] Task number $i of the big list | project: P$((i % 5)) | effort: $((5 + i % 55))m"
  done
} > "$work/scheduler/todos.md"
printf '[General]\nonboarding.completedOn=2025-01-01\n' > "$work/settings.conf"
mkdir -p "$work/.config/Corvantis" && cp "$work/settings.conf" "$work/.config/Corvantis/Corvantis.conf"
export HOME="$work" XDG_RUNTIME_DIR="$work/run" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
unset CORVANTIS_VAULT CORVANTIS_LEDGER XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME
export CORVANTIS_BENCH_FIRST_PAINT=1 GIT_CONFIG_GLOBAL=/dev/null CORVANTIS_LOOPBACK_SERVICE=http://127.0.0.1:9

ns() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
painted() { "$@" 2>/dev/null | head -n1 | grep -q painted; }

# One start first: it seeds the missing files and builds the index, as any later start finds.
painted "$app" || { echo "corvantis did not paint" >&2; exit 1; }
: > "$work/a"; : > "$work/b"; : > "$work/r"
for _ in $(seq "$rounds"); do
  t0=$(ns); painted "$app"; t1=$(ns)
  painted "$peer"; t2=$(ns)
  echo $((t1 - t0)) >> "$work/a"; echo $((t2 - t1)) >> "$work/b"
  awk -v a=$((t1 - t0)) -v b=$((t2 - t1)) 'BEGIN {printf "%.3f\n", a / b}' >> "$work/r"
done
echo "start to first painted main window, 1,000-task vault, vs an empty Qt Widgets window:"
echo "  corvantis median $(( $(median < "$work/a") / 1000000 )) ms, empty window median $(( $(median < "$work/b") / 1000000 )) ms"
echo "  ratio (median of paired runs): $(median < "$work/r")"
