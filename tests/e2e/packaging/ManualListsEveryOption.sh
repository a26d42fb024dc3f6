#!/usr/bin/env bash
# ManualListsEveryOption.sh <program> <manual page>: the page's OPTIONS section describes exactly
# the options the program's --help lists, each under a tag of its own (the line after .TP).
set -euo pipefail
program=$1
page=$2
source "$(dirname "$0")/HelpOptions.sh"

documented=$(awk '/^\.SH / { in_options = ($2 == "OPTIONS") } in_options && tag { print } { tag = in_options && /^\.TP/ }' "$page" |
  sed 's/\\-/-/g' | grep -o -- '\(^\| \)--\?[a-zA-Z][a-zA-Z0-9-]*' | tr -d ' ' | sort -u)
listed=$(HelpOptions "$program")

missing=$(comm -23 <(echo "$listed") <(echo "$documented"))
extra=$(comm -13 <(echo "$listed") <(echo "$documented"))
[[ -n $missing ]] && echo "$page does not describe:" $missing >&2
[[ -n $extra ]] && echo "$page describes options $program does not have:" $extra >&2
[[ -z $missing && -z $extra && -n $listed ]]
