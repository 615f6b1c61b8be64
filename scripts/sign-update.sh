#!/usr/bin/env bash
# Release signing for the updater.
#
#   scripts/sign-update.sh <release-key.pem> <version> <archive> <url>
#       prints the update feed's record for the archive, signed with the release key
#   scripts/sign-update.sh --public-key <release-key.pem>
#       prints the value of the build setting CORVANTIS_UPDATE_PUBLIC_KEY for that key
#
# Make a release key once with `openssl genpkey -algorithm ed25519 -out release-key.pem` and keep
# it offline. The signature covers the version and the archive's SHA-256, in the exact message
# the app checks: "corvantis-update-v1\nversion: <version>\nsha256: <hex>\n".
set -euo pipefail

if [ "${1:-}" = "--public-key" ] && [ $# -eq 2 ]; then
  # The raw key is the last 32 bytes of its DER encoding.
  openssl pkey -in "$2" -pubout -outform DER | tail -c 32 | base64 -w0
  echo
  exit 0
fi
if [ $# -ne 4 ]; then
  sed -n '3,7p' "$0" >&2
  exit 64
fi
key=$1 version=$2 archive=$3 url=$4

semver='^(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)(-[0-9A-Za-z.-]+)?(\+[0-9A-Za-z.-]+)?$'
if ! [[ $version =~ $semver ]]; then
  echo "sign-update: '$version' is not a SemVer version" >&2
  exit 65
fi
case $url in
  https://*) ;;
  *) echo "sign-update: the archive's address must be https" >&2; exit 65 ;;
esac
if [[ $url == *[\"\\]* ]]; then
  echo "sign-update: the address may not hold quotes or backslashes" >&2
  exit 65
fi

digest=$(sha256sum "$archive" | cut -d' ' -f1)
message=$(mktemp)
trap 'rm -f "$message"' EXIT
printf 'corvantis-update-v1\nversion: %s\nsha256: %s\n' "$version" "$digest" >"$message"
signature=$(openssl pkeyutl -sign -inkey "$key" -rawin -in "$message" | base64 -w0)
published=$(date -u +%Y-%m-%dT%H:%M:%SZ)
printf '{"version":"%s","url":"%s","sha256":"%s","signature":"%s","published":"%s"}\n' \
  "$version" "$url" "$digest" "$signature" "$published"
