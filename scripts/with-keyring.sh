#!/usr/bin/env bash
# Runs a command with a throw-away Secret Service: a gnome-keyring daemon on
# the current (private) D-Bus session, with its own HOME and an unlocked login
# keyring whose password is made up here and thrown away. Sets OZ_TEST_KEYRING=1
# for the command and passes its exit status on.
#
# Meant to run under `dbus-run-session`: it refuses a bus that already has a
# Secret Service, so tests never write into a real user's keyring.
set -euo pipefail

say() { echo "with-keyring: $*" >&2; }

if [ $# -eq 0 ]; then say "usage: with-keyring.sh <command> [arguments...]"; exit 2; fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  say "no D-Bus session bus; run me under dbus-run-session"; exit 1
fi
if ! command -v gnome-keyring-daemon >/dev/null; then
  say "gnome-keyring-daemon is missing (scripts/install-deps.sh installs it)"; exit 1
fi

secrets_owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}
if secrets_owned; then
  say "this bus already has a Secret Service; run me under dbus-run-session"; exit 1
fi

keyring_home=$(mktemp -d -t oz-keyring-XXXXXX)
daemon_pid=""
cleanup() {
  # Only our own daemon, by its id ("kill 0" would hit the whole process group).
  if [ -n "$daemon_pid" ]; then
    kill "$daemon_pid" 2>/dev/null || true
    wait "$daemon_pid" 2>/dev/null || true
  fi
  rm -rf "$keyring_home"
}
trap cleanup EXIT

# --foreground in the background gives us the daemon's own id. The password goes
# on its standard input only; it is never in an argument, a file or the output.
password=$(head -c 18 /dev/urandom | base64)
env -u XDG_RUNTIME_DIR HOME="$keyring_home" XDG_DATA_HOME="$keyring_home/.local/share" \
    XDG_CONFIG_HOME="$keyring_home/.config" XDG_CACHE_HOME="$keyring_home/.cache" \
  gnome-keyring-daemon --foreground --unlock --components=secrets \
    --control-directory="$keyring_home/control" \
    <<<"$password" >/dev/null 2>"$keyring_home/daemon.log" &
daemon_pid=$!
unset password

for _ in $(seq 100); do
  if secrets_owned; then break; fi
  if ! kill -0 "$daemon_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if ! secrets_owned; then
  say "gnome-keyring-daemon did not come up on the session bus:"
  sed 's/^/  /' "$keyring_home/daemon.log" >&2 || true
  exit 1
fi

export OZ_TEST_KEYRING=1
status=0
"$@" || status=$?
exit "$status"
