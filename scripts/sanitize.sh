#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and
# runs the whole suite there; any report fails the test that caused it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${CORVANTIS_SANITIZE_BUILD_DIR:-$root/build-asan}"
jobs=$(nproc)

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANTIS_WERROR=ON \
  -DCMAKE_UNITY_BUILD=ON -DCORVANTIS_DEBUG_INFO=OFF -DCORVANTIS_SANITIZE=ON -DCORVANTIS_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"
cd "$build"
# Qt and the system libraries keep a few allocations for the life of the process, which the
# leak checker would report at every exit; leaks are left to the fuzz runs.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:strict_string_checks=1:suppressions=$root/scripts/asan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
TZ=Europe/Berlin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  ctest --output-on-failure -j "$jobs" --timeout 1200
