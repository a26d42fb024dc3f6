#!/usr/bin/env bash
# A JACK test whose server cannot run must fail, with the server's own words, and never pass or
# be counted as skipped; and a test killed for its time-out leaves neither its server nor the
# programs it started running. Runs one case of a JACK test program with a `jackd` on PATH that
# refuses to start, then with one that starts and dies during the test, then with the real server,
# killed after a few seconds.
#   server-failures.sh <JACK test program> <one case's name> <scripts/jack-server.sh>
#                      <program> <a long case of it that starts programs>
set -euo pipefail

readonly program=$1 case_name=$2 script=$3 long_program=$4 long_case=$5
readonly kill_after_s=4 start_limit_s=120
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
  env PATH="$folder/bin:$PATH" ORSA_JACK_SCRIPT="$script" \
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

# One that the readiness probe finds, and that dies as soon as it has been found: before the test
# ends, however slowly a busy machine runs the three.
cat >"$folder/bin/jackd" <<FAKE
#!/bin/sh
echo "jackd: no more servers: died" >&2
while [ ! -e "$folder/probed" ]; do sleep 0.01; done
exit 1
FAKE
cat >"$folder/bin/jack_lsp" <<FAKE
#!/bin/sh
touch "$folder/probed"
exit 0
FAKE
chmod +x "$folder/bin/jack_lsp"
expect_failure "a server that dies during the test" "during the tests"

rm -f "$folder/bin/jackd" "$folder/bin/jack_lsp"
echo "== a test killed for its time-out"
mark=orsa-killed-$$
env ORSA_JACK_SCRIPT="$script" ORSA_KILLED_TEST="$mark" JACK_NO_START_SERVER=1 \
  ORSA_JACK_STATE_DIR="$folder/state" \
  "$long_program" --gtest_filter="$long_case" >"$folder/out" 2>&1 &
long_pid=$!
# Killed a few seconds into the case itself: before it, the program may wait for a server place
# that other tests hold.
for _ in $(seq "$start_limit_s"0); do
  grep -qF "[ RUN      ]" "$folder/out" && break
  kill -0 "$long_pid" 2>/dev/null || break
  sleep 0.1
done
if grep -qF "[ RUN      ]" "$folder/out"; then
  sleep "$kill_after_s"
else
  fail "the long case did not start within $start_limit_s s: $(cat "$folder/out")"
fi
kill -KILL "$long_pid" 2>/dev/null || true
wait "$long_pid" 2>/dev/null || true
# Whatever the test started carries the mark in its environment.
survivors() {
  grep -lsa "ORSA_KILLED_TEST=$mark" /proc/[0-9]*/environ 2>/dev/null |
    sed 's|/proc/\([0-9]*\)/environ|\1|' | xargs -r ps -o pid=,args= -p || true
}
left=""
for _ in $(seq 50); do
  left=$(survivors)
  [ -z "$left" ] && break
  sleep 0.1
done
[ -z "$left" ] || fail "a killed test left running: $left"

[ "$failures" -eq 0 ] || exit 1
echo "every case failed as it must"
