#!/usr/bin/env bash
# orsa-updater on a private X server: with the built-in simulated device a window titled
# "ORSA Kestrel Updater" appears; a second instance ends at once, with status 0, no window and no
# run log of its own.
#
#   WindowUnderXvfb.sh <path of orsa-updater>
set -euo pipefail

updater=$1
title="ORSA Kestrel Updater"

if [ -z "${ORSA_IN_XVFB:-}" ]; then
  ORSA_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

# A runtime folder of its own: the single-instance lock lives there, apart from any other run.
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
# The window's run logs go to the same private folder, not to the home folder.
export XDG_STATE_HOME="$XDG_RUNTIME_DIR/state"
first=""
cleanup() {
  if [ -n "$first" ]; then
    kill "$first" 2>/dev/null || true
    wait "$first" 2>/dev/null || true
  fi
  rm -rf "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT

windows_titled() {
  xwininfo -root -tree | grep -c "\"$title\"" || true
}

"$updater" --simulate &
first=$!
for _ in $(seq 100); do
  [ "$(windows_titled)" -ge 1 ] && break
  kill -0 "$first" 2>/dev/null || { echo "FAIL: the first instance ended"; exit 1; }
  sleep 0.1
done
shown=$(windows_titled)
if [ "$shown" -lt 1 ]; then
  echo "FAIL: no window titled \"$title\""
  xwininfo -root -tree
  exit 1
fi
echo "ok: a window titled \"$title\""

logs_kept() {
  find "$XDG_STATE_HOME" -name 'orsa-updater-*.log' 2>/dev/null | wc -l
}
logs_before=$(logs_kept)
start=$(date +%s%N)
status=0
timeout 10 "$updater" --simulate || status=$?
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
if [ "$status" -ne 0 ]; then
  echo "FAIL: the second instance ended with status $status"
  exit 1
fi
if [ "$(windows_titled)" -ne "$shown" ]; then
  echo "FAIL: the second instance showed a window"
  exit 1
fi
if [ "$(logs_kept)" -ne "$logs_before" ]; then
  echo "FAIL: the second instance left a run log ($logs_before before, $(logs_kept) after)"
  exit 1
fi
kill -0 "$first" || { echo "FAIL: the first instance ended"; exit 1; }
echo "ok: the second instance ended after ${elapsed_ms} ms without a window or a log"
