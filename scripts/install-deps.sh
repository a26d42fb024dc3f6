#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when some are missing.
#   install-deps.sh [package...]   also the packages named (another build's extra needs)
set -euo pipefail

packages=(
  build-essential cmake pkg-config g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  librtmidi-dev libasound2-dev jackd2 libjack-jackd2-dev
  libcli11-dev qt6-base-dev
  xvfb xauth x11-utils xdotool
  file groff-base man-db appstream desktop-file-utils
  emscripten chromium
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
