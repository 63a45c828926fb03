#!/usr/bin/env bash
# Starts the real program in demo mode under a virtual display with a
# throw-away home: it must exit 0, write a non-empty PNG of its window, say
# where its sandbox was, and leave nothing behind.
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

xvfb-run -a "$program" --demo --shots "$work/shots" --quit >"$work/out.txt"
cat "$work/out.txt"
grep -q '^window: [0-9]' "$work/out.txt"
grep -q "^DEMO projects in $work/tmp/Ostrel Zoru Demo-" "$work/out.txt"
grep -q "^SHOT $work/shots/01-overview-light-[a-z][a-z].png\$" "$work/out.txt"
tail -n 1 "$work/out.txt" | grep -qx 'DEMO done'
png=$(ls "$work"/shots/01-overview-light-*.png | head -n 1)
test -s "$png"
test "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a
# Every shot the tour announced was written.
grep '^SHOT ' "$work/out.txt" | cut -c6- | while IFS= read -r file; do test -s "$file" || { echo "missing $file" >&2; exit 1; }; done
# The tour's main road, in the order it is taken (other pictures may come
# between); every picture in both looks.
road="overview suggestions do-all tidied after-tidy git-check-up impact-report impact-report-old-project github-repo
  github-old-repo not-backed-up archive archived archive-unpushed-warning free-up freed after-freeing back-up backed-up
  undo settings github-chosen"
for name in $road trash delete-for-good docker; do
  for look in light dark; do
    compgen -G "$work/shots/[0-9][0-9]-$name-$look-*.png" >/dev/null || { echo "no $name picture ($look)" >&2; exit 1; }
  done
done
grep '^SHOT .*-light-[a-z][a-z].png$' "$work/out.txt" | sed -E 's|^SHOT .*/([0-9]+)-(.*)-light-[a-z][a-z]\.png$|\1 \2|' >"$work/taken.txt"
# Numbered from 01 in the order they were taken.
test "$(cut -d' ' -f1 "$work/taken.txt" | tr '\n' ' ')" = "$(seq -f '%02g' -s ' ' 1 "$(wc -l <"$work/taken.txt")") " ||
  { echo "the shots are not numbered in order" >&2; exit 1; }
cut -d' ' -f2 "$work/taken.txt" | awk -v road="$road" '
  BEGIN { n = split(road, want); i = 1 }
  i <= n && $0 == want[i] { i++ }
  END { if (i <= n) { print "the road is out of order at " want[i] > "/dev/stderr"; exit 1 } }'
if compgen -G "$work/tmp/Ostrel Zoru Demo-*" >/dev/null; then
  echo "the sandbox was left behind" >&2
  exit 1
fi
# The whole tour (freeing, archiving, the Settings window...) wrote nothing
# outside its sandbox: not in the home, its XDG folders or the temporary folder.
left=$(find "$work/home" "$work/tmp" -mindepth 1)
if [ -n "$left" ]; then
  echo "the demo wrote outside its sandbox:" >&2
  echo "$left" >&2
  exit 1
fi
echo "demo smoke: ok"
