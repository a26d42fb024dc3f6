#!/usr/bin/env bash
# The page's figures: its weight as served compressed, the time from load to "Connecting...", its
# memory, and the block rate of a whole model '2' update against the instant simulated device,
# beside the same figure of the desktop build's terminal program on this machine.
#   bench/web/run.sh [WEB_BUILD_DIR] [DESKTOP_BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
web=${1:-build/web}
desktop=${2:-build/default}

echo "== page weight (bytes: as built, gzip -9, brotli if installed)"
total=0 total_gz=0
for file in "$web"/web/*; do
  size=$(stat -c %s "$file")
  gz=$(gzip -9 -c "$file" | wc -c)
  br=-
  command -v brotli >/dev/null 2>&1 && br=$(brotli -c -q 11 "$file" | wc -c)
  total=$((total + size)) total_gz=$((total_gz + gz))
  printf '%-14s %9d %9d %9s\n' "$(basename "$file")" "$size" "$gz" "$br"
done
printf '%-14s %9d %9d\n' total "$total" "$total_gz"

echo "== the page in headless Chromium"
node bench/web/page-figures.mjs "$web"

echo "== the desktop build (orsa-updater-cli --simulate, instant)"
recording=$(mktemp)
trap 'rm -f "$recording"' EXIT
"$desktop"/app/cli/orsa-updater-cli --simulate --sim-profile instant --yes --record "$recording" >/dev/null
node bench/web/desktop-rate.mjs "$recording"
