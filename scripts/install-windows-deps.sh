#!/usr/bin/env bash
# Installs what the Windows cross build and its tests under Wine need, when some are missing:
# the MinGW-w64 compiler (POSIX threads), Wine, the GoogleTest sources to build for Windows, and
# for the installer's test NSIS, unzip and icoutils (to read the programs' version resources),
# besides the packages of the Linux build. Extra packages named as arguments are installed too.
set -euo pipefail

exec "$(dirname "$0")/install-deps.sh" \
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  wine64 wine \
  googletest \
  nsis unzip icoutils \
  "$@"
