#!/usr/bin/env bash
# orsa-updater with Qt's own options on its command line: Qt takes them and the window is drawn
# (--measure-startup then closes it); the program's own options still work beside them.
#
#   QtOptionsAccepted.sh <path of orsa-updater>
set -euo pipefail

updater=$1
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
export XDG_STATE_HOME="$XDG_RUNTIME_DIR/state"
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

status=0
output=$(timeout 30 "$updater" -platform offscreen -style fusion -reverse --simulate \
  --measure-startup 2>&1) || status=$?
if [ "$status" -ne 0 ] || ! grep -q "window drawn" <<<"$output"; then
  echo "FAIL: ended with status $status: $output"
  exit 1
fi
echo "ok: -platform offscreen -style fusion -reverse taken by Qt"
