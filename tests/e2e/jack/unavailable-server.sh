#!/usr/bin/env bash
# A JACK test whose server cannot run must fail, with the server's own words, and never pass or
# be counted as skipped. Runs one case of a JACK test program with a `jackd` on PATH that refuses
# to start, then with one that starts and dies during the test.
#   unavailable-server.sh <JACK test program> <one case's name> <scripts/jack-server.sh>
set -euo pipefail

readonly program=$1 case_name=$2 script=$3
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/bin"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs the case with the fake programs in bin/; checks the status and the words of its output.
expect_failure() {
  local title=$1 expected=$2 status=0
  echo "== $title"
  env PATH="$folder/bin:$PATH" ORSA_JACK_SCRIPT="$script" JACK_DEFAULT_SERVER=orsa-unavailable \
    JACK_NO_START_SERVER=1 ORSA_JACK_STATE_DIR="$folder/state" \
    ORSA_JACK_PLACES_DIR="$folder/places" \
    "$program" --gtest_filter="$case_name" >"$folder/out" 2>&1 || status=$?
  cat "$folder/out"
  [ "$status" -ne 0 ] || fail "$title: the test program ended with status 0"
  grep -qF "$expected" "$folder/out" || fail "$title: the output lacks \"$expected\""
  grep -qF "jackd: no more servers" "$folder/out" ||
    fail "$title: the output lacks the server's log"
  if grep -qE '\[  SKIPPED \]|\[       OK \]' "$folder/out"; then
    fail "$title: the output reports a skip or a pass"
  fi
}

cat >"$folder/bin/jackd" <<'FAKE'
#!/bin/sh
echo "jackd: no more servers: Too many servers already active" >&2
exit 255
FAKE
chmod +x "$folder/bin/jackd"
expect_failure "a server that refuses to start" "is not available"

# One that the readiness probe finds, and that has died by the time the test runs.
cat >"$folder/bin/jackd" <<'FAKE'
#!/bin/sh
echo "jackd: no more servers: died" >&2
sleep 0.05
exit 1
FAKE
cat >"$folder/bin/jack_lsp" <<'FAKE'
#!/bin/sh
sleep 0.3
exit 0
FAKE
chmod +x "$folder/bin/jack_lsp"
expect_failure "a server that dies during the test" "during the tests"

[ "$failures" -eq 0 ] || exit 1
echo "every case failed as it must"
