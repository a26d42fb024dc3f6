#!/usr/bin/env bash
# Runs a Windows program under Wine with Wine's null display driver, in a prefix of its own:
# windows are then made, sent messages and looked at without any X server, and nothing appears
# on a developer's screen.
#
#   wine-headless.sh <prefix> <program> [args...]
set -euo pipefail
prefix=$1
runner=$(cd "$(dirname "$0")/../../../scripts" && pwd)/wine-run.sh

mkdir -p "$(dirname "$prefix")"
if [ ! -f "$prefix/.orsa-null-display" ]; then
  exec 8>"$prefix.display.lock"
  flock 8
  if [ ! -f "$prefix/.orsa-null-display" ]; then
    "$runner" "$prefix" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f \
      >/dev/null
    touch "$prefix/.orsa-null-display"
  fi
  exec 8>&-
fi
exec "$runner" "$@"
