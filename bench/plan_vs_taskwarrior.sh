#!/usr/bin/env bash
# Times reading and planning a generated 10,000-task vault against Taskwarrior's `task next`
# on the same tasks, in one run. Usage: bench/plan_vs_taskwarrior.sh [release-build-dir]
# Needs the Debian package taskwarrior. Build first, for example:
#   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-release --target bench_plan
set -euo pipefail

build="${1:-build-release}"
bench="$build/bench/bench_plan"
[[ -x "$bench" ]] || { echo "missing $bench: build the bench_plan target first" >&2; exit 1; }
command -v task >/dev/null || { echo "taskwarrior is not installed (apt-get install taskwarrior)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"

"$bench" --write-vault="$work/vault"

export TASKRC="$work/taskrc" TASKDATA="$work/taskdata"
mkdir -p "$TASKDATA"
printf 'data.location=%s\nconfirmation=off\nverbose=nothing\nhooks=off\nnews.version=2.6.2\n' "$TASKDATA" > "$TASKRC"
task import "$work/vault/tasks.json" >/dev/null 2>&1
task next >/dev/null 2>&1 # first run settles Taskwarrior's own housekeeping

runs=5
best_ns=""
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  task next >/dev/null 2>&1
  end=$(date +%s%N)
  ns=$((end - start))
  if [[ -z "$best_ns" || "$ns" -lt "$best_ns" ]]; then best_ns=$ns; fi
done
task_ms=$(awk -v n="$best_ns" 'BEGIN { printf "%.1f", n / 1e6 }')

ours() {
  "$bench" "$@" --benchmark_filter=BM_ReadAndPlan --benchmark_format=csv --benchmark_repetitions=5 \
      --benchmark_report_aggregates_only=true 2>/dev/null \
    | awk -F, '/BM_ReadAndPlan_median/ { v = $3; u = $5; gsub(/"/, "", u);
                if (u == "ns") v /= 1e6; else if (u == "us") v /= 1e3; else if (u == "s") v *= 1e3;
                printf "%.1f", v }'
}
ours_ms=$(ours)
# The same with glibc's default of handing large freed blocks back to the kernel at once
# (both programs keep them for the next read pass): every pass then starts on fresh pages,
# which on some machines (virtual ones especially) cost more than the planning itself.
returned_ms=$(ours --return-freed-memory)

echo "tasks:                                   10000"
echo "task next (best of $runs):                  ${task_ms} ms"
echo "read + plan + week (median):              ${ours_ms} ms"
echo "the same, freed memory returned at once:  ${returned_ms} ms"
awk -v a="$ours_ms" -v r="$returned_ms" -v b="$task_ms" 'BEGIN {
  printf "ratio ours / task next:                   %.3f (target at most 0.100)\n", a / b
  printf "ratio, freed memory returned at once:     %.3f\n", r / b }'
