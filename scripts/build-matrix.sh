#!/usr/bin/env bash
# Builds and tests the project as a distribution would: a plain configure (no preset, default
# options, so no -Werror), a build and the test suite, for each build type with each compiler.
# It shows that no optimisation level and neither compiler breaks the build or the tests.
# For packagers and maintainers by hand; continuous integration does not run it: eight builds
# from cold take hours on two cores (ccache, when installed, shortens repeated runs a great deal).
#
#   build-matrix.sh [--without-jack] [--build-root DIR] [--compilers "g++ clang++"]
#                   [--types "Debug Release RelWithDebInfo MinSizeRel"]
#
# Each build goes to <build root>/matrix-<compiler>-<type> (default build root: build). The tests
# labelled jack start JACK servers of their own and run one at a time, as in scripts/test.sh;
# --without-jack leaves them out. Ends with a table of each build's time and result, and fails
# when any build or test failed.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2

build_root=build
compilers=(g++ clang++)
types=(Debug Release RelWithDebInfo MinSizeRel)
with_jack=1

usage() {
  sed -n '8,9p' "$0" | sed 's/^# \{0,2\}//' >&2
  exit 2
}

while [ $# -gt 0 ]; do
  case $1 in
    --without-jack) with_jack=0 ;;
    --build-root) [ $# -ge 2 ] || usage; build_root=$2; shift ;;
    --compilers) [ $# -ge 2 ] || usage; read -r -a compilers <<<"$2"; shift ;;
    --types) [ $# -ge 2 ] || usage; read -r -a types <<<"$2"; shift ;;
    *) usage ;;
  esac
  shift
done

launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
jobs=$(nproc)

results=()
failed=0
for compiler in "${compilers[@]}"; do
  for type in "${types[@]}"; do
    dir=$build_root/matrix-$compiler-$type
    echo "== $compiler $type in $dir"
    start=$(date +%s)
    result=passed
    if ! cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DCMAKE_CXX_COMPILER="$compiler" \
      "${launcher[@]}" || ! cmake --build "$dir" -j "$jobs"; then
      result="build failed"
    fi
    built=$(date +%s)
    if [ "$result" = passed ]; then
      (cd "$dir" && ctest -j "$jobs" -LE jack --output-on-failure) || result="tests failed"
      if [ "$with_jack" -eq 1 ]; then
        (cd "$dir" && ctest -L jack -j "${ORSA_JACK_SERVERS:-4}" --output-on-failure) ||
          result="jack tests failed"
      fi
    fi
    done_at=$(date +%s)
    [ "$result" = passed ] || failed=1
    results+=("$(printf '%-8s %-15s build %5ss  tests %5ss  %s' "$compiler" "$type" \
      $((built - start)) $((done_at - built)) "$result")")
  done
done

echo "== summary"
printf '%s\n' "${results[@]}"
exit $failed
