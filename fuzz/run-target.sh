#!/usr/bin/env bash
# Runs one fuzz target for a bounded time over its checked-in corpus. New
# inputs and any crash go to a temporary folder of this run's own (the
# checked-in corpus is only read). A crash, a leak, a hang or a broken
# property fails the test, and the input that did it is printed in hex so it
# can be added to the corpus once mended.
set -euo pipefail
target=$1 corpus=$2 seconds=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/oz-fuzz-run-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/new" "$work/tmp"
status=0
TMPDIR="$work/tmp" "$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$work/" -print_final_stats=1 "$work/new" "$corpus" || status=$?
if [ "$status" -ne 0 ]; then
  for found in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$work"/slow-unit-*; do
    [ -e "$found" ] || continue
    echo "input that failed ($(basename "$found")):"
    od -An -tx1 -v "$found" | head -c 20000
  done
fi
exit "$status"
