#!/usr/bin/env bash
# The Qt window on a private X server, with a device whose Sub never answers its mode query, used
# as a person would with xdotool. The check that follows the connection waits 10 s for that
# answer: meanwhile the window goes on answering, and Escape closes it at once. Left alone, the
# window shows error 1003 in a box that stays until the user closes it; after it the device is
# looked for again, and Escape still closes the window at once.
#
#   SilentComponentUnderXvfb.sh <path of orsa-updater-with-faulty-device>
set -euo pipefail

updater=$1
title="ORSA Kestrel Updater"
# Well inside the 10 s the mode query waits for its answer, which begins about a second after the
# window appears (the device's next heartbeat, then the version reads).
into_the_wait=4
# A closed window's process is gone within this, even on a loaded machine (several times longer
# under a sanitizer); a window whose thread waits for the device would not close at all, since the
# box that ends the wait would take the Escape.
close_limit_tenths=$((20 * ${ORSA_TEST_TIME_FACTOR:-1}))

if [ -z "${ORSA_IN_XVFB:-}" ]; then
  ORSA_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

. "$(dirname "$0")/DrivenWindow.sh"
start() {
  "$updater" --silence sub:mode &
  pid=$!
  wait_for_count 1 10 || { echo "FAIL: no window titled \"$title\""; exit 1; }
  window=$(titled_windows)
}

# Escape during the check's wait.
start
sleep "$into_the_wait"
[ "$(count_titled)" -eq 1 ] || { echo "FAIL: a box opened before the mode query timed out"; exit 1; }
close_on_escape "$window" "$close_limit_tenths" "while the device's Sub is silent"

# Left alone: the box comes, and stays until it is closed.
start
wait_for_count 2 20 || { echo "FAIL: no box for the silent Sub"; exit 1; }
box=$(titled_windows | grep -vx "$window" | head -n1)
sleep 2
[ "$(count_titled)" -eq 2 ] || { echo "FAIL: the box closed by itself"; exit 1; }
echo "ok: the box of error 1003 stays open"
press "$box" Return
wait_for_count 1 10 || { echo "FAIL: the box did not close"; exit 1; }
echo "ok: the box closed on Return"

# The device is looked for again, and its silent Sub holds the window no more than before.
sleep "$into_the_wait"
close_on_escape "$window" "$close_limit_tenths" "after the box"
