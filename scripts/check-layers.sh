#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own.
# Layers, lowest first: platform, midi, protocol, engine, app; devsim stands on platform alone.
set -u
cd "$(dirname "$0")/.."

status=0
check() {
  local folder=$1 forbidden=$2
  shift 2
  local hits
  hits=$(grep -rnE "#include \"($forbidden)/" "$folder" --include='*.h' --include='*.cpp' --include='*.hpp' "$@" 2>/dev/null)
  if [ -n "$hits" ]; then
    echo "$folder must not include headers of: ${forbidden//|/, }"
    echo "$hits"
    status=1
  fi
}

check platform 'midi|protocol|engine|app|devsim'
check midi 'protocol|engine|app|devsim'
check protocol 'engine|app|devsim'
check engine 'app|devsim'
check devsim 'midi|protocol|engine|app'
# The resource-script writers are build-host programs, not part of the library: they share the
# program's text conversion.
check resources 'platform|midi|protocol|engine|app|devsim' --exclude='Write*.cpp' --exclude='ResourceScriptText.cpp'
exit $status
