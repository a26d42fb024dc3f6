#!/usr/bin/env bash
# WindowsInstaller.sh <build folder> <work folder> <version> <wine-run.sh>: makes the installer and
# the archive of the Windows build with CPack, then, in a Wine prefix of its own, installs silently
# into a folder of the test's choosing, checks the files, the programs' versions, version
# resources and icons, and the Start-menu entry; installs again without naming a folder, which
# must replace the first install in its folder; uninstalls silently and checks that all of it is
# gone, from the registry too. The archive must hold the same files as the installed folder, and
# the installer carries a version resource and the program's icon.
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

# The version resource's strings of a program, name and value on lines of their own.
version_strings() { wrestool --extract --raw --type=16 "$1" | strings -el; }
value() { grep -A1 -x "$1" <<<"$strings" | sed -n 2p; }
# The sizes of a program's icon, e.g. "16 32 48 256".
icon_sizes() {
  wrestool --extract --type=14 "$1" -o "$work/icon.ico" >/dev/null 2>&1 || return 0
  icotool --list "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' '
}
wanted_icon="16 32 48 256 "

strings=$(version_strings "$installer")
[[ $(value ProductName) == "ORSA Kestrel Updater" ]] || fail "installer: ProductName"
[[ $(value ProductVersion) == "$version" ]] || fail "installer: ProductVersion"
[[ $(value CompanyName) == ORSA ]] || fail "installer: CompanyName"
[[ $(icon_sizes "$installer") == "$wanted_icon" ]] ||
  fail "installer icon: sizes '$(icon_sizes "$installer")'"
# Its last page offers to start the window.
grep -q 'MUI_FINISHPAGE_RUN .*bin\\orsa-updater.exe' "$work"/packages/_CPack_Packages/*/NSIS/project.nsi ||
  fail "the installer's last page does not offer to start the window"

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
for file in bin/orsa-updater.exe bin/orsa-updater-cli.exe README.txt LICENSE.txt \
  THIRD-PARTY-NOTICES.txt Uninstall.exe; do
  [[ -f $installed/$file ]] || fail "not installed: $file"
done
# The users' README, not the developers' one.
grep -q '%LOCALAPPDATA%\\orsa-updater' "$installed/README.txt" || fail "README.txt: no run logs"
! grep -q 'apt-get\|scripts/' "$installed/README.txt" || fail "README.txt is the developers' one"

for program in orsa-updater-cli orsa-updater; do
  printed=$(wine "$installed/bin/$program.exe" --version | tr -d '\r')
  [[ $printed == "$program $version" ]] || fail "$program.exe --version printed '$printed'"

  strings=$(version_strings "$installed/bin/$program.exe")
  [[ $(value ProductName) == "ORSA Kestrel Updater" ]] || fail "$program: ProductName"
  [[ $(value ProductVersion) == "$version" ]] || fail "$program: ProductVersion"
  [[ $(value FileVersion) == "$version" ]] || fail "$program: FileVersion"
  [[ $(value CompanyName) == ORSA ]] || fail "$program: CompanyName"
  [[ $(value LegalCopyright) == *"the ORSA Kestrel Updater developers" ]] ||
    fail "$program: LegalCopyright"
  [[ -n $(value FileDescription) ]] || fail "$program: FileDescription"
  [[ $(value OriginalFilename) == "$program.exe" ]] || fail "$program: OriginalFilename"
  [[ $(icon_sizes "$installed/bin/$program.exe") == "$wanted_icon" ]] || fail "$program: icon"
done

shortcut=$(find "$prefix/drive_c" -path '*Start Menu*' -name 'ORSA Kestrel Updater.lnk')
[[ -n $shortcut ]] || fail "no Start-menu entry"

(cd "$installed" && find . -type f ! -name Uninstall.exe | sed 's|^\./||' | sort) >"$work/installed.txt"
unzip -Z1 "$archive" | grep -v '/$' | sed 's|^[^/]*/||' | sort >"$work/archived.txt"
diff "$work/installed.txt" "$work/archived.txt" >&2 || fail "the archive differs from the install"

# Again, without naming a folder: the earlier install is replaced, in its folder.
wine "$installer" /S
settle
[[ -f $installed/bin/orsa-updater.exe && -f $installed/Uninstall.exe ]] ||
  fail "the second install is not in the first one's folder"
[[ -z $(find "$prefix/drive_c" -type d -name 'ORSA Kestrel Updater' ! -path '*Start Menu*') ]] ||
  fail "a second copy: $(find "$prefix/drive_c" -type d -name 'ORSA Kestrel Updater')"

wine "$installed/Uninstall.exe" /S
settle
[[ ! -e $installed ]] || fail "left after uninstalling: $(find "$installed")"
[[ -z $(find "$prefix/drive_c" -path '*Start Menu*' -name 'ORSA Kestrel Updater*') ]] ||
  fail "Start-menu entry left after uninstalling"
for root in HKCU HKLM; do
  ! wine reg query "$root\\Software\\ORSA" >/dev/null 2>&1 ||
    fail "left in the registry after uninstalling: $root\\Software\\ORSA"
  ! wine reg query "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ORSA Kestrel Updater" \
    >/dev/null 2>&1 || fail "left in the registry after uninstalling: the Add/Remove entry"
done
