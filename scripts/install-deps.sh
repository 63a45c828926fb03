#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the benchmarks need.
# Idempotent: it asks apt only for what is missing, and refreshes the package
# lists only when something is.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev openssl nlohmann-json3-dev zlib1g-dev libdeflate-dev libicu-dev
  libsecret-1-dev libglib2.0-dev
  dbus dbus-daemon gnome-keyring libsecret-tools
  trash-cli lsof util-linux coreutils
  zip unzip ccache
  clang libclang-rt-14-dev
  libcpp-httplib-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-svg-dev libqt6svg6 libgl-dev
  fonts-noto-core fonts-noto-mono fontconfig
  xvfb xauth imagemagick
)

# For trying the script out: one more package to require (say, one that is
# not installed), so the install path runs on a machine that has everything.
if [ -n "${OZ_INSTALL_EXTRA:-}" ]; then packages+=("$OZ_INSTALL_EXTRA"); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install: every package is present"
  exit 0
fi

# apt must never stop to ask a question. sudo's default settings drop
# DEBIAN_FRONTEND from the environment, so it is set inside the command.
if [ "$(id -u)" -eq 0 ]; then
  as_root=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
else
  echo "install: these Debian packages are missing: ${missing[*]}" >&2
  echo "install: run this one command as root (for example after su -), then start again:" >&2
  echo "  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}" >&2
  echo "install: stopped: installing packages needs root, and sudo is not installed here." >&2
  exit 1
fi
echo "install: adding ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
