#!/usr/bin/env bash
# The real program in demo mode on Qt's offscreen platform, with a throw-away
# home, XDG folders and temporary folder of its own:
# - stopped with SIGTERM, SIGINT or SIGHUP it quits cleanly (status 0), its
#   sandbox goes with it, and nothing it wrote is left anywhere: not in the
#   home, the XDG folders nor the temporary folder;
# - killed (SIGKILL) it leaves its sandbox, and the next demo's start removes
#   it, while a sandbox whose demo still runs is left alone;
# - a second demo started while one runs hands over to it and leaves nothing.
set -euo pipefail
program=$1
work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "demo sandbox: $*" >&2; exit 1; }

places=("$work/home" "$work/config" "$work/data" "$work/cache" "$work/state" "$work/run" "$work/tmp")
mkdir -p "${places[@]}" "$work/logs"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/run" \
  TMPDIR="$work/tmp" QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

# Starts a demo and waits until its sandbox is built and its first scan has
# had time to write what it writes; sets $pid and $sandbox. With "building",
# waits only until the sandbox's folder is there, while it is being built.
start() {
  local run=$1 until=${2:-ready}
  "$program" --demo >"$work/logs/$run.out" 2>"$work/logs/$run.err" &
  pid=$!
  sandbox=""
  for _ in $(seq 1200); do
    if [ "$until" = building ]; then
      sandbox=$(find "$work/tmp" -mindepth 1 -maxdepth 1 -name 'Ostrel Zoru Demo-*' | head -n 1)
    else
      sandbox=$(sed -n 's/^DEMO projects in //p' "$work/logs/$run.out")
    fi
    if [ -n "$sandbox" ]; then break; fi
    kill -0 "$pid" 2>/dev/null || fail "$run: the demo ended before its sandbox was there: $(cat "$work/logs/$run.err")"
    sleep 0.1
  done
  [ -n "$sandbox" ] || fail "$run: no sandbox after two minutes"
  [ -d "$sandbox" ] || fail "$run: the sandbox $sandbox is not there"
  case "$sandbox" in "$work/tmp/"*) ;; *) fail "$run: the sandbox $sandbox is outside the temporary folder" ;; esac
  if [ "$until" = ready ]; then sleep 3; fi
}

# Sends the signal and waits for the demo's end; it must quit by itself.
stop() {
  local signal=$1 status=0
  kill "-$signal" "$pid"
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  { wait "$pid"; } 2>/dev/null || status=$?
  pid=""
  ended=$status
}

# Nothing may be left in any folder the demo could have written to.
nothing_left() {
  local run=$1 left
  left=$(find "${places[@]}" -mindepth 1 | sort)
  [ -z "$left" ] || fail "$run: the demo left files behind:
$left"
}

# Quit by a signal once the demo is up, and while its sandbox is being built
# (Ctrl+C during the wait).
for run in TERM:ready INT:building HUP:building; do
  signal=${run%%:*}
  start "$signal" "${run#*:}"
  stop "$signal"
  [ "$ended" -eq 0 ] || fail "$signal: the demo ended with status $ended: $(cat "$work/logs/$signal.err")"
  grep -q 'Ctrl+Q' "$work/logs/$signal.err" || fail "$signal: the demo does not say how to quit it"
  nothing_left "$signal"
done

# A killed demo leaves its sandbox...
start killed
killed=$sandbox
stop KILL
[ -d "$killed" ] || fail "the killed demo's sandbox was removed by nobody: the test shows nothing"
# ...and the next demo removes it, keeping its own.
start next
[ ! -e "$killed" ] || fail "the next demo left the killed demo's sandbox $killed"
next=$sandbox
# A second demo while this one runs hands over to it: it neither sweeps the
# running demo's sandbox nor leaves one of its own.
"$program" --demo >"$work/logs/second.out" 2>"$work/logs/second.err" ||
  fail "the second demo failed: $(cat "$work/logs/second.err")"
[ -d "$next" ] || fail "a second demo removed the sandbox of the demo that runs"
[ "$(find "$work/tmp" -mindepth 1 -maxdepth 1 | wc -l)" -eq 1 ] ||
  fail "a second demo left a sandbox: $(ls "$work/tmp")"
stop TERM
[ "$ended" -eq 0 ] || fail "next: the demo ended with status $ended"
nothing_left next
echo "demo sandbox: ok"
