#!/usr/bin/env bash
# The whole fault sweep: every message of every scenario's session with every fault, every byte
# and length of each changed answer, then the window closed and Cancel pressed at every message.
# Builds the two sweep tests in build/<preset> (default: default), runs them in as many processes
# as there are cores, and prints the figures: points run, failures, wall time.
#
#   scripts/sweep.sh [preset]
#   ORSA_SWEEP_ONLY=update|window scripts/sweep.sh   one of the two sweeps
#   ORSA_SWEEP_STRIDE=k scripts/sweep.sh             every k-th message only, as a quick check
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-default}
build=build/$preset
jobs=$(nproc)
logs=$build/sweep
only=${ORSA_SWEEP_ONLY:-}
stride=${ORSA_SWEEP_STRIDE:-1}

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs" --target update_sweep_test window_sweep_test
rm -rf "$logs"
mkdir -p "$logs"

run() {
  local name=$1
  local start
  start=$(date +%s)
  for ((shard = 0; shard < jobs; shard++)); do
    ORSA_SWEEP_STRIDE=$stride ORSA_SWEEP_VARIANTS=all ORSA_SWEEP_SHARD="$shard/$jobs" \
      "$build/tests/integration/sweep/$name" >"$logs/$name.$shard.log" 2>&1 &
  done
  local failed=0
  for ((shard = 0; shard < jobs; shard++)); do
    wait -n || failed=1
  done
  local runs failures
  runs=$(grep -h "^sweep of scenario" "$logs/$name".*.log | awk '{s += $5} END {print s + 0}')
  failures=$(grep -h "^sweep of scenario" "$logs/$name".*.log | awk '{s += $7} END {print s + 0}')
  echo "$name: $runs points, $failures failures, $(($(date +%s) - start)) s wall on $jobs processes"
  if [ "$failed" -ne 0 ]; then
    echo "$name: failures reported in $logs/$name.*.log" >&2
    return 1
  fi
}

status=0
[ "$only" != window ] && { run update_sweep_test || status=1; }
[ "$only" != update ] && { run window_sweep_test || status=1; }
exit $status
