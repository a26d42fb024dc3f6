#!/usr/bin/env bash
# orsa-updater --simulate on a private X server, used as a person would with xdotool: while the
# program is held still for a moment (as when its thread is busy), Update is clicked twice. Both
# clicks reach the window in one batch; one update runs, its completion box appears once, no
# other box follows, and the window then closes on Escape.
#
#   BatchedClicksUnderXvfb.sh <path of orsa-updater>
set -euo pipefail

updater=$1
title="ORSA Kestrel Updater"
# Time for the built-in device to be connected and the window to offer Update.
ready_seconds=5
# The run at the simulator's fast pace takes about half a minute.
run_limit_seconds=120
# Longer than a double click, so that the two clicks stay two clicks.
between_clicks=0.6
held=0.25

if [ -z "${ORSA_IN_XVFB:-}" ]; then
  ORSA_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

. "$(dirname "$0")/DrivenWindow.sh"

"$updater" --simulate &
pid=$!
wait_for_count 1 10 || { echo "FAIL: no window titled \"$title\""; exit 1; }
window=$(titled_windows)
sleep "$ready_seconds"

eval "$(xdotool getwindowgeometry --shell "$window")"
# The Update button's centre: 154,114 50x14 in a 220x136 dialog.
x=$((X + WIDTH * 179 / 220))
y=$((Y + HEIGHT * 121 / 136))
xdotool mousemove "$x" "$y"
kill -STOP "$pid"
xdotool click 1
sleep "$between_clicks"
xdotool click 1
sleep "$held"
kill -CONT "$pid"
echo "ok: Update clicked twice while the program was held"

if ! wait_for_count 2 "$run_limit_seconds"; then
  echo "FAIL: no box within ${run_limit_seconds} s (the window's thread is stuck, or no run began)"
  exit 1
fi
box=$(titled_windows | grep -vx "$window" | head -n1)
press "$box" Return
wait_for_count 1 10 || { echo "FAIL: the box did not close"; exit 1; }
echo "ok: one box after the run"

# A second run would fail at once against the restarting device and show its error box.
sleep 5
if [ "$(count_titled)" -ne 1 ]; then
  echo "FAIL: another box appeared after the run"
  exit 1
fi
echo "ok: no second run"

close_on_escape "$window" 100 "after the run"
