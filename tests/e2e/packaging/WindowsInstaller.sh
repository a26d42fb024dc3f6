#!/usr/bin/env bash
# WindowsInstaller.sh <build folder> <work folder> <version> <wine-run.sh>: makes the installer and
# the archive of the Windows build with CPack, then, in a Wine prefix of its own, installs silently
# into a folder of the test's choosing, checks the files, the programs' versions and version
# resources, and the Start-menu entry, uninstalls silently and checks that all of it is gone. The
# archive must hold the same files as the installed folder.
set -euo pipefail
build=$1
work=$2
version=$3
wine_run=$4

fail() {
  echo "$*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
cpack -G "NSIS;ZIP" --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" ||
  fail "cpack failed: $(cat "$work/cpack.log")"
installer=$(ls "$work"/packages/*-"$version"-win64.exe)
archive=$(ls "$work"/packages/*-"$version"-win64.zip)

prefix=$work/wine-prefix
folder='C:\KestrelUpdater'
installed=$prefix/drive_c/KestrelUpdater
# No menu entries on the host for the shortcuts the installer makes in the prefix.
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
wine() { "$wine_run" "$prefix" "$@"; }
# The uninstaller runs from a copy of itself and returns at once: wait for every process of the
# prefix.
settle() { WINEPREFIX=$prefix timeout 120 wineserver -w; }

wine "$installer" /S "/D=$folder"
settle
for file in bin/orsa-updater.exe bin/orsa-updater-cli.exe README.md LICENSE.txt \
  THIRD-PARTY-NOTICES.txt Uninstall.exe; do
  [[ -f $installed/$file ]] || fail "not installed: $file"
done

for program in orsa-updater-cli orsa-updater; do
  printed=$(wine "$installed/bin/$program.exe" --version | tr -d '\r')
  [[ $printed == "$program $version" ]] || fail "$program.exe --version printed '$printed'"

  # The version resource's strings, name and value on lines of their own.
  strings=$(wrestool --extract --raw --type=16 "$installed/bin/$program.exe" | strings -el)
  value() { grep -A1 -x "$1" <<<"$strings" | sed -n 2p; }
  [[ $(value ProductName) == "ORSA Kestrel Updater" ]] || fail "$program: ProductName"
  [[ $(value ProductVersion) == "$version" ]] || fail "$program: ProductVersion"
  [[ $(value FileVersion) == "$version" ]] || fail "$program: FileVersion"
  [[ $(value CompanyName) == ORSA ]] || fail "$program: CompanyName"
  [[ $(value LegalCopyright) == *"the ORSA Kestrel Updater developers" ]] ||
    fail "$program: LegalCopyright"
  [[ -n $(value FileDescription) ]] || fail "$program: FileDescription"
  [[ $(value OriginalFilename) == "$program.exe" ]] || fail "$program: OriginalFilename"
done

shortcut=$(find "$prefix/drive_c" -path '*Start Menu*' -name 'ORSA Kestrel Updater.lnk')
[[ -n $shortcut ]] || fail "no Start-menu entry"

(cd "$installed" && find . -type f ! -name Uninstall.exe | sed 's|^\./||' | sort) >"$work/installed.txt"
unzip -Z1 "$archive" | grep -v '/$' | sed 's|^[^/]*/||' | sort >"$work/archived.txt"
diff "$work/installed.txt" "$work/archived.txt" >&2 || fail "the archive differs from the install"

wine "$installed/Uninstall.exe" /S
settle
[[ ! -e $installed ]] || fail "left after uninstalling: $(find "$installed")"
[[ -z $(find "$prefix/drive_c" -path '*Start Menu*' -name 'ORSA Kestrel Updater*') ]] ||
  fail "Start-menu entry left after uninstalling"
