#!/usr/bin/env bash
# The test command: installs what is missing, then configures, builds and runs every test of each
# preset given (default: the plain build, then the page, `web`, whose tests run in Chromium).
# Tests that need a JACK server start their own; they run side by side, as many at once as there
# are JACK server places (ORSA_JACK_SERVERS, 4 unless set: JACK allows 8 servers on a machine) or
# ORSA_JACK_JOBS. Each step prints how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(default web)

# Runs a step and says how long it took, also when it fails.
step() {
  local title=$1 start=$SECONDS status=0
  shift
  echo "== $title"
  "$@" || status=$?
  echo "== $title: $((SECONDS - start)) s$([ "$status" -eq 0 ] || echo ", failed with status $status")"
  return "$status"
}

step "install" scripts/install-deps.sh
jobs=$(nproc)
places=${ORSA_JACK_SERVERS:-4}
export ORSA_JACK_SERVERS=$places
# How many JACK tests at once; fewer than the places when other runs share them.
jack_jobs=${ORSA_JACK_JOBS:-$places}
# A compiler cache, when there is one, makes a second build of the same sources quick.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$PWD
fi
for preset in "${presets[@]}"; do
  step "$preset: configure" cmake --preset "$preset"
  step "$preset: build" cmake --build --preset "$preset" -j "$jobs"
  # The page's tests run in a browser, not under CTest.
  if [ "$preset" = web ]; then
    step "web: tests in the browser" scripts/test-web.sh build/web
    continue
  fi
  step "$preset: tests without JACK" ctest --preset "$preset" -j "$jobs" -LE jack
  step "$preset: tests over JACK" ctest --preset "$preset" -j "$jack_jobs" -L jack
done
