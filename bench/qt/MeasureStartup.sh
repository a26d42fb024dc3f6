#!/usr/bin/env bash
# Start-up and memory of orsa-updater on a private X server: runs it RUNS times (default 9) with
# the built-in simulated device and --measure-startup, which closes the window once it is drawn,
# and prints the median and range of the time from start to the drawn window, and the largest
# peak resident set size.
#
#   MeasureStartup.sh <path of orsa-updater> [runs]
set -euo pipefail

updater=$1
runs=${2:-9}

if [ -z "${ORSA_IN_XVFB:-}" ]; then
  ORSA_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
log=$XDG_RUNTIME_DIR/run.log

times=()
peak_kb=0
for _ in $(seq "$runs"); do
  /usr/bin/time -f "peak-kb %M" "$updater" --simulate --measure-startup >"$log" 2>&1
  times+=("$(sed -n 's/.*window drawn \([0-9.]*\) ms.*/\1/p' "$log")")
  kb=$(sed -n 's/^peak-kb \([0-9]*\)/\1/p' "$log")
  [ "$kb" -gt "$peak_kb" ] && peak_kb=$kb
done

sorted=$(printf '%s\n' "${times[@]}" | sort -n)
median=$(echo "$sorted" | sed -n "$(((runs + 1) / 2))p")
echo "start-up to drawn window: median ${median} ms, min $(echo "$sorted" | head -1) ms," \
  "max $(echo "$sorted" | tail -1) ms over ${runs} runs"
echo "peak resident set size: $((peak_kb / 1024)) MB (${peak_kb} kB)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
