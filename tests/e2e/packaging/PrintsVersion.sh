#!/usr/bin/env bash
# PrintsVersion.sh <program> <expected line>: the program's --version prints exactly that line and
# ends with status 0.
set -euo pipefail
program=$1
expected=$2
printed=$("$program" --version)
if [[ $printed != "$expected" ]]; then
  echo "$program --version printed '$printed', expected '$expected'" >&2
  exit 1
fi
