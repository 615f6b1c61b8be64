#!/usr/bin/env bash
# Sets up what is missing, builds the app, installs its desktop entry for this user and starts
# `corvantis` on the default vault (~/scheduler, or the folder named by CORVANTIS_VAULT).
# Arguments are passed on to the app. Starting it again while it runs brings its window up.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${CORVANTIS_APP_BUILD_DIR:-$root/build-app}"

# Only what the app needs; the tests and benchmarks bring their own (scripts/test.sh).
"$root/scripts/install-deps.sh" --app

# The app, the agents' server and the updater's relauncher only: no tests, no benchmarks.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANTIS_DEBUG_INFO=OFF \
  -DCMAKE_UNITY_BUILD=ON -DCORVANTIS_BUILD_TESTS=OFF -DCORVANTIS_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target corvantis CorvantisMCP corvantis_mcp_bus corvantis-relaunch -j "$(nproc)"

# A per-user release tree, as the updater keeps it: versions/<version>/bin/..., and `current`
# naming the release that starts. Desktop entry and agents' configuration use current/bin/...
data="${XDG_DATA_HOME:-$HOME/.local/share}"
install_root="${CORVANTIS_INSTALL_ROOT:-$data/Corvantis/install}"
version=$(tr -d '[:space:]' <"$build/src/update/VERSION")
mkdir -p "$install_root/versions"
staging=$(mktemp -d "$install_root/versions/.staging.XXXXXX")
cmake --install "$build" --prefix "$staging" >/dev/null
chmod 755 "$staging"
# Swapped in whole: a copy that is running keeps its files until it ends.
rm -rf "$install_root/versions/$version"
mv "$staging" "$install_root/versions/$version"
ln -sfn "versions/$version" "$install_root/current.new"
mv -T "$install_root/current.new" "$install_root/current"
app="$install_root/current/bin/corvantis"

# The desktop entry (with the corvantis: link handler for browser sign-in) and the icon, per user.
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
