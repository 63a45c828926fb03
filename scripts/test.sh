#!/usr/bin/env bash
# Installs what is missing, builds everything (the GUI included) and runs
# every test inside a private D-Bus session with a throw-away keyring; widget
# tests run on Qt's offscreen platform with the kit's fonts pinned, so no
# display is needed. The suite then runs again under AddressSanitizer and
# UndefinedBehaviorSanitizer, built without the GUI, which also proves the
# core builds without Qt: always in CI (CI=true) and with --sanitize, never
# with --quick, and otherwise only on machines with four or more cores, where
# it takes 7 to 18 minutes, most of the second half of the run (the README
# has the figures). With the sanitizer pass come the fuzz targets (built with
# clang and libFuzzer), each run for a bounded time over its checked-in
# corpus (OZ_FUZZ_SECONDS, 15 by default).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

sanitize=auto
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    --quick) sanitize=0 ;;
    *) echo "usage: scripts/test.sh [--sanitize | --quick]" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh

jobs=$(nproc)
# Widget tests: no display, the same fonts and the same language everywhere.
export QT_QPA_PLATFORM=offscreen
unset OSTREL_REDUCE_MOTION
# The flags build/gui is configured with, shared with run-demo.sh.
# shellcheck source=scripts/build-flags.sh
source scripts/build-flags.sh
# The tests run with a temporary folder of their own, which must be empty
# again when they end: whatever a test leaves there fails the run and is named.
suite_tmp=""
trap 'if [ -n "$suite_tmp" ]; then rm -rf "$suite_tmp"; fi' EXIT
run_suite() {
  local build=$1; shift
  cmake -S . -B "$build" "${oz_build_flags[@]}" "$@" >/dev/null
  cmake --build "$build" -j "$jobs"
  suite_tmp=$(mktemp -d "${TMPDIR:-/tmp}/oz-suite-XXXXXX")
  # Open to pass through: a test's child that runs as another user reaches its files.
  chmod 755 "$suite_tmp"
  mkdir -m 755 "$suite_tmp/tmp"
  # Without a session's runtime folder Qt makes one in the temporary folder.
  local runtime=${XDG_RUNTIME_DIR:-}
  if [ -z "$runtime" ]; then runtime=$suite_tmp/run; mkdir -m 700 "$runtime"; fi
  # A config home of the suite's own: Qt's own settings (the file dialog's
  # QtProject.conf) are written there, never into the real home.
  mkdir -m 700 "$suite_tmp/config"
  local status=0 left
  TMPDIR=$suite_tmp/tmp XDG_RUNTIME_DIR=$runtime XDG_CONFIG_HOME=$suite_tmp/config dbus-run-session -- bash scripts/with-keyring.sh \
    ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300 || status=$?
  left=$(find "$suite_tmp/tmp" -mindepth 1 -maxdepth 1)
  if [ -n "$left" ]; then
    echo "The tests left this in the temporary folder (each test removes what it makes):" >&2
    echo "$left" >&2
    status=1
  fi
  rm -rf "$suite_tmp"
  suite_tmp=""
  return "$status"
}

if [ "$sanitize" = auto ]; then
  if [ "${CI:-}" = true ] || [ "$jobs" -ge 4 ]; then sanitize=1; else sanitize=0; fi
fi

run_suite build/gui -DOZ_BUILD_APP=ON
if [ "$sanitize" -eq 1 ]; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build/sanitize -DOZ_BUILD_APP=OFF -DOZ_SANITIZE=ON -DOZ_BUILD_BENCH=OFF \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOZ_BUILD_APP=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DOZ_BUILD_TESTS=OFF -DOZ_BUILD_BENCH=OFF -DOZ_FUZZ=ON -DOZ_FUZZ_SECONDS="${OZ_FUZZ_SECONDS:-15}" >/dev/null
  cmake --build build/fuzz -j "$jobs" --target oz_fuzz_all
  # No fuzz test at all means the toolchain could not build them: a failure.
  ctest --test-dir build/fuzz -L fuzz -j "$jobs" --output-on-failure --no-tests=error
fi
