#!/usr/bin/env bash
# Runs a command with a throw-away Secret Service: a gnome-keyring daemon on
# the current (private) D-Bus session, with its own HOME and an unlocked login
# keyring whose password is made up here and thrown away.
set -euo pipefail
keyring_home=$(mktemp -d -t oz-keyring-XXXXXX)
trap 'kill "${GNOME_KEYRING_PID:-0}" 2>/dev/null || true; rm -rf "$keyring_home"' EXIT
password=$(head -c 18 /dev/urandom | base64)
if command -v gnome-keyring-daemon >/dev/null && [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  eval "$(HOME="$keyring_home" XDG_DATA_HOME="$keyring_home/.local/share" \
          gnome-keyring-daemon --unlock --components=secrets --daemonize <<<"$password" \
          | sed 's/^/export /')"
  export OZ_TEST_KEYRING=1
fi
unset password
"$@"
