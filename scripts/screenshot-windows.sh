#!/usr/bin/env bash
# Screenshots of orsa-updater.exe under Wine on a private X server, with the built-in simulated
# device: docs/window-windows.png once the window is ready for the update, and
# docs/window-windows-updating.png a few seconds into the update that Enter then starts.
#
#   scripts/screenshot-windows.sh [build folder of the windows preset, default build/windows]
#
# The window runs in a Wine virtual desktop, where Wine draws the caption and frame itself as the
# system would, in a prefix of its own.
set -euo pipefail
# Wine's own fonts (the caption's symbols), an X input tool and ImageMagick, besides the build's.
"$(dirname "$0")/install-windows-deps.sh" fonts-wine xdotool imagemagick

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/windows}" && pwd)
title="ORSA Kestrel Updater"
# The connect worker finds the simulated device within a few seconds; then the window is ready.
ready_wait=10
# Into the update: Main is being written, its line bold and its indicator shown.
updating_wait=${ORSA_UPDATING_WAIT:-14}

if [ -z "${ORSA_IN_XVFB:-}" ]; then
  ORSA_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 800x600x24" "$0" "$@"
fi

program=$build/app/win32/orsa-updater.exe
[ -f "$program" ] || { echo "no $program: build the windows preset first" >&2; exit 1; }
prefix=$build/wine-prefix-screenshot
export WINEPREFIX=$prefix

# The caption buttons' symbol font, from Wine's fonts, put where this Wine looks for fonts.
if [ -f /usr/share/wine/fonts/marlett.ttf ]; then
  "$root/scripts/wine-run.sh" "$prefix" cmd /c exit
  cp -u /usr/share/wine/fonts/marlett.ttf "$prefix/drive_c/windows/Fonts/"
fi

stop() {
  timeout 30 wineserver -k 2>/dev/null || true
}
trap stop EXIT

"$root/scripts/wine-run.sh" "$prefix" explorer /desktop=orsa,480x360 \
  "Z:${program//\//\\}" --simulate &

window=""
for _ in $(seq 600); do
  window=$(xwininfo -root -tree | grep "\"$title\"" | awk '{print $1}' | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window titled \"$title\"" >&2; exit 1; }
read -r width height left top < <(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2}
  /Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print w, h, x, y}')
geometry=${width}x${height}+${left}+${top}

shoot() {
  import -window root -crop "$geometry" +repage "$1"
  echo "wrote $1 ($geometry)"
}

sleep "$ready_wait"
shoot "$root/docs/window-windows.png"

# A click on the Update button (at 179,121 of the template's 220x136 dialog units) starts the update.
xdotool mousemove $((left + width * 179 / 220)) $((top + height * 121 / 136)) click 1
sleep "$updating_wait"
shoot "$root/docs/window-windows-updating.png"
