#!/usr/bin/env bash
# Sets up what is missing, builds the app, installs its desktop entry for this user and starts
# `corvantis` on the default vault (~/scheduler, or the folder named by CORVANTIS_VAULT).
# Arguments are passed on to the app. Starting it again while it runs brings its window up.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${CORVANTIS_APP_BUILD_DIR:-$root/build-app}"

"$root/scripts/install-deps.sh"

# The app and the agents' server only: no tests, no benchmarks.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANTIS_DEBUG_INFO=OFF \
  -DCMAKE_UNITY_BUILD=ON -DCORVANTIS_BUILD_TESTS=OFF -DCORVANTIS_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target corvantis CorvantisMCP -j "$(nproc)"
app="$build/src/app/corvantis"

# The desktop entry (with the corvantis: link handler for browser sign-in) and the icon, per user.
data="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$data/applications" "$data/icons/hicolor/256x256/apps"
sed "s|@CORVANTIS_EXEC@|$app|g" "$root/src/app/desktop/corvantis.desktop.in" >"$data/applications/corvantis.desktop"
cp "$root/src/ui/art/resources/corvantis.png" "$data/icons/hicolor/256x256/apps/corvantis.png"
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$data/applications" >/dev/null 2>&1 || true
fi
if command -v xdg-mime >/dev/null 2>&1; then
  xdg-mime default corvantis.desktop x-scheme-handler/corvantis >/dev/null 2>&1 || true
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Corvantis is built ($app) but there is no display to show it on." >&2
  exit 1
fi
exec "$app" "$@"
