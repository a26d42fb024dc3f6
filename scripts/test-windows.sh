#!/usr/bin/env bash
# Builds the windows preset (MinGW-w64) and runs its tests under Wine, among them one that makes
# the installer with CPack, installs it, runs the programs and uninstalls it.
# The Wine prefix lives in the build folder and is made on first use (scripts/wine-run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-windows-deps.sh
cmake --preset windows
cmake --build --preset windows -j"$(nproc)"
ctest --preset windows -j"$(nproc)"
