#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${CORVANTIS_BUILD_DIR:-$root/build}"
jobs=$(nproc)

"$root/scripts/install-deps.sh"
# Unity batches and no debug information keep a clean build of everything inside the time a
# two-core machine has; a developer's own build folder can leave both out.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANTIS_WERROR=ON \
  -DCMAKE_UNITY_BUILD=ON -DCORVANTIS_DEBUG_INFO=OFF
cmake --build "$build" -j "$jobs"
cd "$build"
TZ=Europe/Berlin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  ctest --output-on-failure -j "$jobs" --timeout 600
