#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${CORVANTIS_BUILD_DIR:-$root/build}"
jobs=$(nproc)

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANTIS_WERROR=ON
cmake --build "$build" -j "$jobs"
cd "$build"
TZ=Europe/Berlin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  ctest --output-on-failure -j "$jobs" --timeout 600
