#!/usr/bin/env bash
# The test command: installs what is missing, then configures, builds and runs every test of each
# preset given (default: the plain build). Tests that need a JACK server start their own.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(default)

scripts/install-deps.sh
jobs=$(nproc)
for preset in "${presets[@]}"; do
  echo "== preset $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" -LE jack
  # Over a real JACK server, each test with a fresh server of its own; a server stalled by a
  # client that vanished mid-notification is retried rather than failing the run.
  ctest --preset "$preset" -L jack --repeat until-pass:3
done
