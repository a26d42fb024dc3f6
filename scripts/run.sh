#!/usr/bin/env bash
# The run command on a fresh machine: installs what is missing, builds orsa-updater-cli with the
# default preset and updates the built-in simulated ORSA70MX (orsa-updater-cli --simulate --yes).
# Extra arguments are passed on, e.g. scripts/run.sh --sim-profile realistic --json.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target orsa-updater-cli
cli=build/default/app/cli/orsa-updater-cli
exec "$cli" --simulate --yes "$@"
