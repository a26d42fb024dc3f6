#!/usr/bin/env bash
# Serves the built page on this machine: http://127.0.0.1:PORT/ (8000 unless given). The page
# needs nothing but static files; a browser treats 127.0.0.1 as a secure origin, as Web MIDI and
# Web Locks require. Build it first: cmake --preset web && cmake --build --preset web
#   serve-web.sh [PORT] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8000}
build=${2:-build/web}
if [ ! -f "$build/web/updater.wasm" ]; then
  echo "serve-web.sh: no page in $build/web; build it with: cmake --preset web && cmake --build --preset web" >&2
  exit 1
fi
echo "The updater page: http://127.0.0.1:$port/ (Ctrl+C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$build/web"
