#!/usr/bin/env bash
# CompletionOffers.sh <completion script> <program> <words before> <word> <offered>: with the
# script sourced, completing <word> after the program's name and <words before> (comma-separated;
# "=" stands alone, as bash splits "--option=value") offers exactly <offered> (comma-separated), or
# with "@help" the long options the program's --help lists.
set -euo pipefail
script=$1
program=$2
IFS=, read -r -a before <<<"$3"
word=$4
source "$(dirname "$0")/HelpOptions.sh"
if [[ $5 == @help ]]; then
  expected=$(HelpOptions "$program" | grep -- '^--')
else
  expected=$(tr , '\n' <<<"$5" | sed '/^$/d' | sort)
fi

source "$script"
name=$(basename "$script")
function=$(complete -p "$name" | sed -n 's/.*-F \([^ ]*\).*/\1/p')
COMP_WORDS=("$name" "${before[@]}" "$word")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMPREPLY=()
# Bash runs completion functions without errexit and nounset.
set +eu
"$function" "$name" "$word" "${COMP_WORDS[COMP_CWORD - 1]}"
set -eu
offered=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort)

if [[ $offered != "$expected" ]]; then
  echo "completing '$word' after '${before[*]}' offered:" $offered >&2
  echo "expected:" $expected >&2
  exit 1
fi
