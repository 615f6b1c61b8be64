#!/usr/bin/env bash
# Installs what Corvantis needs on Debian 12 that is not there yet.
#
#   scripts/install-deps.sh         everything: the app, the tests, the benchmarks and their peers
#   scripts/install-deps.sh --app   only what building and running the app and CorvantisMCP takes
#
# With everything present it only looks (one dpkg query) and returns: no apt-get, no sudo, so
# no password prompt and nothing that needs a network.
set -euo pipefail

# Building and running corvantis, CorvantisMCP and the relauncher.
app=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libgl-dev
  libsqlitecpp-dev libsqlite3-dev zlib1g-dev libical-dev libssl-dev libarchive-dev
  libsecret-1-dev libtomlplusplus-dev libxss-dev libx11-dev libxcb-xkb-dev libpulse-dev libfontconfig-dev
  espeak-ng fonts-dejavu-core
)
# The tests (private D-Bus sessions, a real keyring, an X server of their own, the outside
# checks run by Node, the accessibility bus a test reads the app through) and the benchmarks
# with their peers.
tests=(
  ccache qt6-httpserver-dev qt6-websockets-dev libgtest-dev libgmock-dev libbenchmark-dev
  sqlite3 openssl dbus gnome-keyring at-spi2-core xvfb xdotool nodejs npm taskwarrior time
)

case "${1:-}" in
  --app) wanted=("${app[@]}"); node=false ;;
  "") wanted=("${app[@]}" "${tests[@]}"); node=true ;;
  *) echo "usage: $0 [--app]" >&2; exit 64 ;;
esac

installed=" $(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${wanted[@]}" 2>/dev/null \
  | awk '$1 == "ii" { printf "%s ", $2 }' || true) "
missing=()
for p in "${wanted[@]}"; do
  [[ "$installed" == *" $p "* ]] && continue
  # Node.js may come from elsewhere than Debian; a working binary is enough.
  case "$p" in
    nodejs) command -v node >/dev/null 2>&1 && continue ;;
    npm) command -v npm >/dev/null 2>&1 && continue ;;
  esac
  missing+=("$p")
done

if ((${#missing[@]})); then
  as=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "Corvantis needs these Debian packages, and there is no sudo to install them with:" >&2
      echo "  ${missing[*]}" >&2
      echo "As root: apt-get install --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
    as=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${as[@]}" apt-get update -qq
  "${as[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

$node || exit 0
# Node packages used by the outside checks and peer benchmarks, pinned by their lock files.
root=$(cd "$(dirname "$0")/.." && pwd)
while IFS= read -r lock; do
  dir=$(dirname "$lock")
  if [ ! -d "$dir/node_modules" ] || [ "$lock" -nt "$dir/node_modules/.package-lock.json" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done < <(find "$root/tests" "$root/bench" -name package-lock.json -not -path '*/node_modules/*' 2>/dev/null)
