#!/bin/sh
# Runs a test command on a private session bus with a fresh, unlocked GNOME keyring in a
# throwaway home folder. When the tools are missing or the daemon won't start, the command
# still runs without CORVANTIS_KEYRING_TEST and its keyring tests skip, saying why.
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    echo "run-with-keyring: dbus-run-session or gnome-keyring-daemon is not installed"
    export CORVANTIS_KEYRING_SKIP="dbus-run-session or gnome-keyring-daemon is not installed"
    exec "$@"
fi
exec dbus-run-session -- sh -c '
    home=$(mktemp -d) || exit 1
    export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
    export XDG_RUNTIME_DIR="$home/run"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    if out=$(printf "corvantis-test" | gnome-keyring-daemon --unlock --components=secrets 2>&1); then
        export CORVANTIS_KEYRING_TEST=1
    else
        export CORVANTIS_KEYRING_SKIP="gnome-keyring-daemon did not start: $out"
    fi
    "$@"
    rc=$?
    rm -rf "$home"
    exit $rc
' sh "$@"
