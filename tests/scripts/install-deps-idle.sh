#!/usr/bin/env bash
# With everything installed, neither install command calls apt-get or sudo (a password prompt, a
# network that may not be there). A package name Debian only provides virtually is never reported
# installed, so it fails this on every machine. The time each takes is printed, not judged: a
# loaded machine would make a limit fail for nothing.
set -u
root=$1
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
for tool in apt-get sudo; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 1\n' "$tool" "$stubs" >"$stubs/$tool"
  chmod +x "$stubs/$tool"
done

status=0
for args in --app ""; do
  start=$(date +%s%N)
  PATH="$stubs:$PATH" "$root/scripts/install-deps.sh" $args >"$stubs/out" 2>&1
  rc=$?
  ms=$((($(date +%s%N) - start) / 1000000))
  label="install-deps.sh${args:+ $args}"
  if [ $rc -ne 0 ]; then
    echo "$label: exit status $rc"; cat "$stubs/out"; status=1
  fi
  if [ -e "$stubs/called" ]; then
    echo "$label called:"; cat "$stubs/called"; rm -f "$stubs/called"; status=1
  fi
  echo "$label: $ms ms"
done
exit $status
