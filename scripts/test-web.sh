#!/usr/bin/env bash
# The page's tests in headless Chromium (tests/web/browser-tests.mjs) on a built `web` preset.
# Screenshots go to BUILD_DIR/web-screenshots. Extra arguments are passed on (--only NAME).
#   test-web.sh [BUILD_DIR] [arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/web}
shift || true
for need in node chromium; do
  if ! command -v "$need" >/dev/null 2>&1; then
    echo "test-web.sh: $need not found (Debian: scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done
export ORSA_CHROMIUM=${ORSA_CHROMIUM:-$(command -v chromium)}
exec node tests/web/browser-tests.mjs "$build" "$build/web-screenshots" "$@"
