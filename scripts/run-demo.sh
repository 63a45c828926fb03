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
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOZ_BUILD_APP=ON >/dev/null
fi
cmake --build "$build" --target ostrel-zoru -j "$(nproc)"

program="$build/app/ostrel-zoru"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the
demo window cannot open. To see the demo without a display, let it take
pictures of its window under a virtual display instead:

  xvfb-run -a $program --demo --shots demo-shots --quit

and open the PNG files it writes to demo-shots/.
MSG
  exit 1
fi
exec "$program" --demo
