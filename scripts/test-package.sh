#!/usr/bin/env bash
# Tests the Debian package of a finished build (default: build/default, as scripts/test.sh leaves
# it): makes it with CPack, installs it with apt-get (which must find every dependency it
# declares), runs the terminal program from PATH on its simulated device, checks the manual page
# and licence, removes the package and checks that its files are gone. Needs root (or sudo).
#   test-package.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/default}")
package_name=orsa-kestrel-updater

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
fail() {
  echo "test-package: $*" >&2
  exit 1
}

packages=$build/package
rm -rf "$packages"
(cd "$build" && cpack -G DEB -B "$packages" >/dev/null)
deb=$(ls "$packages/${package_name}"_*.deb)
echo "== $deb"
dpkg-deb --field "$deb" Depends

"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
trap '"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq "$package_name" >/dev/null 2>&1 || true' EXIT

[[ $(command -v orsa-updater-cli) == /usr/bin/orsa-updater-cli ]] ||
  fail "orsa-updater-cli is not on PATH from the package"
# A lock folder of its own, apart from any updater running meanwhile.
runtime=$(mktemp -d)
XDG_RUNTIME_DIR=$runtime orsa-updater-cli --simulate --yes --sim-profile instant
rm -rf "$runtime"

installed_files=(
  /usr/bin/orsa-updater /usr/bin/orsa-updater-cli /usr/bin/orsa-devsim
  /usr/share/man/man1/orsa-updater-cli.1 /usr/share/man/man1/orsa-updater.1
  /usr/share/man/man1/orsa-devsim.1
  /usr/share/metainfo/io.github.orsa.KestrelUpdater.metainfo.xml
  /usr/share/applications/orsa-updater.desktop
  /usr/share/icons/hicolor/scalable/apps/orsa-updater.svg
  /usr/share/bash-completion/completions/orsa-updater-cli
  /usr/share/bash-completion/completions/orsa-devsim
  /usr/share/doc/$package_name/copyright
)
for file in "${installed_files[@]}"; do
  [[ -f $file ]] || fail "not installed: $file"
done
[[ $(man -w orsa-updater-cli) == /usr/share/man/man1/orsa-updater-cli.1* ]] ||
  fail "man does not find the page of orsa-updater-cli"
grep -q "Permission is hereby granted" "/usr/share/doc/$package_name/copyright" || fail "no licence in copyright"

"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq "$package_name" >/dev/null
trap - EXIT
for file in "${installed_files[@]}"; do
  [[ ! -e $file ]] || fail "left after removal: $file"
done
echo "== package installed, ran and removed"
