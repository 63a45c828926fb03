#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the app in demo mode.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/app -j "$(nproc)"
if [ -x build/app/app/ostrel-zoru ]; then
  exec build/app/app/ostrel-zoru --demo
fi
echo "Built the core libraries, the tests and the benchmarks. The desktop app is not written yet, so there is nothing to start."
