#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix: wine-run.sh <prefix> <program> [args...]
# The prefix is created once (wineboot, bounded in time) under a lock, so that tests started in
# parallel do not initialise it twice. Wine's own diagnostics are silenced.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all}
# No dialogs about missing Mono or Gecko while the prefix is made.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)

mkdir -p "$(dirname "$prefix")"
if [ ! -f "$prefix/.orsa-ready" ]; then
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.orsa-ready" ]; then
    timeout 180 "$wine" wineboot -i >/dev/null 2>&1 || true
    timeout 60 wineserver -w 2>/dev/null || true
    touch "$prefix/.orsa-ready"
  fi
  exec 9>&-
fi
exec "$wine" "$@"
