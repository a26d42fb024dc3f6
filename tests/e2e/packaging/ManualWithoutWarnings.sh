#!/usr/bin/env bash
# ManualWithoutWarnings.sh <manual page>: groff formats the page with every warning on and says
# nothing.
set -euo pipefail
warnings=$(LC_ALL=C.UTF-8 groff -t -man -Tutf8 -wall -z "$1" 2>&1)
if [[ -n $warnings ]]; then
  echo "$warnings" >&2
  exit 1
fi
