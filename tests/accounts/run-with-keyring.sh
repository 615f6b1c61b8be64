#!/bin/sh
# Runs a test command on a private session bus with a fresh, unlocked GNOME keyring in a
# throwaway home folder. When the tools are missing or the daemon won't start, the command
# still runs without CORVANTIS_KEYRING_TEST and its keyring tests skip, saying why.
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    echo "run-with-keyring: dbus-run-session or gnome-keyring-daemon is not installed"
    export CORVANTIS_KEYRING_SKIP="dbus-run-session or gnome-keyring-daemon is not installed"
    exec "$@"
fi
home=$(mktemp -d) || exit 1
trap 'rm -rf "$home"' EXIT
# Set before the bus starts: whatever the bus starts on demand sees the throwaway home too,
# never the machine's.
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
export XDG_RUNTIME_DIR="$home/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- sh -c '
    if ! out=$(printf "corvantis-test" | gnome-keyring-daemon --unlock --components=secrets 2>&1); then
        export CORVANTIS_KEYRING_SKIP="gnome-keyring-daemon did not start: $out"
        exec "$@"
    fi
    # The daemon takes the Secret Service name a moment after it returns. A client asking
    # before then would have the bus start a second, empty keyring that takes the name instead
    # (and can only prompt, with no one to answer), so the test waits for this one.
    tries=0
    until dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do
        tries=$((tries + 1))
        if [ $tries -gt 100 ]; then
            export CORVANTIS_KEYRING_SKIP="gnome-keyring-daemon never took the Secret Service name"
            exec "$@"
        fi
        sleep 0.1
    done
    export CORVANTIS_KEYRING_TEST=1
    exec "$@"
' sh "$@"
