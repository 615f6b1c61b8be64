#!/usr/bin/env bash
# Installs what building and testing Corvantis needs on Debian 12. Idempotent: when every
# package is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev qt6-httpserver-dev qt6-websockets-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlitecpp-dev libsqlite3-dev sqlite3 zlib1g-dev libical-dev
  fonts-dejavu-core dbus nodejs npm libssl-dev libarchive-dev openssl
  libsecret-1-dev gnome-keyring
  libtomlplusplus-dev libxss-dev libx11-dev libpulse-dev espeak-ng
  libxcb-xkb-dev xvfb xdotool
  taskwarrior time
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    # nodejs/npm may come from elsewhere than Debian; a working binary is enough.
    case "$p" in
      nodejs) command -v node >/dev/null 2>&1 && continue ;;
      npm) command -v npm >/dev/null 2>&1 && continue ;;
    esac
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Node packages used by the outside checks and peer benchmarks, pinned by their lock files.
root=$(cd "$(dirname "$0")/.." && pwd)
while IFS= read -r lock; do
  dir=$(dirname "$lock")
  if [ ! -d "$dir/node_modules" ] || [ "$lock" -nt "$dir/node_modules/.package-lock.json" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done < <(find "$root/tests" "$root/bench" -name package-lock.json -not -path '*/node_modules/*' 2>/dev/null)
