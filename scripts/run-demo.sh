#!/usr/bin/env bash
# Installs what is missing, builds the desktop program alone and starts it in
# demo mode (a generated sandbox; nothing of yours is touched). The build
# shares the GUI test build's folder, build/gui, when that folder is a Ninja
# build of this source tree, so the two never compile the same things twice;
# only the program and the libraries it links are built.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh

build=build/gui
cache=$build/CMakeCache.txt
if [ -f "$cache" ] && ! { grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache" &&
                          grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$top" "$cache"; }; then
  build=build/demo  # another generator or another tree: keep out of its way
fi
# shellcheck source=scripts/build-flags.sh
source scripts/build-flags.sh
# Configured every time with the test command's flags: a folder either
# command made stays one build, never rebuilt from the start by the other.
cmake -S . -B "$build" "${oz_build_flags[@]}" -DOZ_BUILD_APP=ON >/dev/null
cmake --build "$build" --target ostrel-zoru oz-vault-emulator -j "$(nproc)"

program="$build/app/ostrel-zoru"

# The demo's versions live in a vault on this computer: the loopback vault
# emulator, started here with a grant of its own and stopped when the demo
# ends. Without it the demo runs without versions.
vault_dir=$(mktemp -d "${TMPDIR:-/tmp}/oz-demo-vault-XXXXXX")
vault_pid=
stop_vault() {
  if [ -n "$vault_pid" ]; then kill "$vault_pid" 2>/dev/null || true; wait "$vault_pid" 2>/dev/null || true; fi
  rm -rf "$vault_dir"
}
trap stop_vault EXIT
"$build/testing/oz-vault-emulator" "$vault_dir/grant.json" >"$vault_dir/address" 2>&1 &
vault_pid=$!
for _ in $(seq 50); do [ -s "$vault_dir/grant.json" ] && break; sleep 0.1; done
if [ -s "$vault_dir/grant.json" ]; then export OSTREL_GIT_GRANT="$vault_dir/grant.json"; fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the
demo window cannot open. To see the demo without a display, let it take
pictures of its window under a virtual display instead:

  xvfb-run -a $program --demo --shots demo-shots --quit

(with OSTREL_GIT_GRANT naming the grant of a running
$build/testing/oz-vault-emulator for the versions pictures)

and open the PNG files it writes to demo-shots/.
MSG
  exit 1
fi
"$program" --demo
