#!/usr/bin/env bash
# Builds the kit gallery and writes its pages (both looks, both languages) as
# PNG files on Qt's offscreen platform; prints the folder. Usage:
#   scripts/screenshots.sh [FOLDER]     (default: a new folder under $TMPDIR)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

out=${1:-$(mktemp -d "${TMPDIR:-/tmp}/oz-shots-XXXXXX")}
mkdir -p "$out/kit"
cmake -S . -B build/gui -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOZ_BUILD_APP=ON >/dev/null
cmake --build build/gui --target kit-gallery >/dev/null
QT_QPA_PLATFORM=offscreen build/gui/ui/kit/gallery/kit-gallery --shots "$out/kit" >&2
echo "$out"
