#!/usr/bin/env bash
# Builds the libFuzzer targets with the fuzz preset (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time. Any crash or sanitizer report
# fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
targets=(
  tests/fuzz/router/router_fuzzer
  tests/fuzz/devsim/devsim_bulk_dump_fuzzer
  tests/fuzz/session/session_reader_fuzzer
  tests/fuzz/replay/replay_fuzzer
  tests/fuzz/pairing/pairing_fuzzer
)

cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]##*/}"
for target in "${targets[@]}"; do
  echo "== fuzzing ${target##*/} for ${seconds} s"
  corpus="build/fuzz/corpus/${target##*/}"
  mkdir -p "$corpus"
  # A target's folder may hold seed inputs in corpus/; they are read, never written.
  seeds=()
  [ -d "tests/fuzz/$(basename "$(dirname "$target")")/corpus" ] &&
    seeds=("tests/fuzz/$(basename "$(dirname "$target")")/corpus")
  "build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 "$corpus" "${seeds[@]}"
done
