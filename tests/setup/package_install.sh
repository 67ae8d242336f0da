#!/usr/bin/env bash
# The setup package run silently (/S) in a Wine prefix of the test's own:
# what it places, what it registers with the spooler, a second run, and its
# uninstaller.
#
#   package_install.sh x86 PACKAGE PROBE32.exe PREFIX
#       the package in a 32-bit prefix: the 32-bit set, the port KORVI of
#       "Local Port", the driver for "Windows NT x86"
#   package_install.sh x64 WINE64_SH PACKAGE PROBE64.exe PREFIX
#       the same package script with the 64-bit build of drvsetup, in a
#       64-bit prefix: the 64-bit set, the monitor VelmoPDFMon and its port,
#       the driver for "Windows x64"
#   package_install.sh wow64 WINE64_SH PACKAGE PROBE64.exe PREFIX
#       the package itself in a 64-bit prefix: its 32-bit drvsetup takes the
#       64-bit steps, which Wine's spooler cannot complete (below), so the
#       package ends with 1 and removes what it placed
#
# Every mode runs 32-bit programs (the package); the caller skips it where
# they do not run. Exits 77 (skipped) where Wine cannot run.
#
# Where Wine's spooler differs from Windows':
# - It runs inside the calling process, not in a service of the system's own
#   platform. A 32-bit program's AddMonitor therefore cannot load the 64-bit
#   monitor (Wine: ERROR_BAD_EXE_FORMAT, 193), and its AddPrinter looks for
#   the driver among the 32-bit ones only ("Can't find driver"), where
#   Windows' 64-bit spooler takes both. The wow64 mode checks, in Wine's
#   trace, that drvsetup asked for exactly the 64-bit steps and that Wine
#   refused them for these reasons; the x64 mode shows the same package
#   script completing them with a drvsetup that Wine's spooler serves.
# - DeletePrinterDriverEx refuses DPD_DELETE_UNUSED_FILES (see
#   wine64_install.sh): the driver stays after the uninstaller; it is shown
#   to be unused by deleting it without the flag.
# - AddPrinter over an existing printer replaces it: the second run must
#   leave everything as it was.
set -euo pipefail
here=$(dirname "$0")
source "$here/spooler_state.sh"

mode=${1:-}
case "$mode" in
  x86)
    [ $# -eq 4 ] || fail "usage: package_install.sh x86 PACKAGE PROBE32.exe PREFIX"
    package=$2 probe_exe=$3
    source "$here/../win32/wine_env.sh"
    export WINEPREFIX=$4 WINEARCH=win32
    wine_prepare
    prefix=$WINEPREFIX
    run() { WINEDEBUG="${WINEDEBUG:--all}" wine "$@"; }
    wait_for_wine() { wineserver -w; }
    platform=x86 environment="Windows NT x86" drivers_name=w32x86
    ;;
  x64 | wow64)
    [ $# -eq 5 ] || fail "usage: package_install.sh $mode WINE64_SH PACKAGE PROBE64.exe PREFIX"
    package=$3 probe_exe=$4
    source "$here/../win32/wine_env.sh"
    wine32_runs
    source "$here/own_prefix.sh"
    own_prefix "$2" "$5"
    run() { in_prefix "$@"; }
    wait_for_wine() { WINEPREFIX="$prefix" /usr/lib/wine/wineserver64 -w 7>&-; }
    platform=x64 environment="Windows x64" drivers_name=x64
    ;;
  *) fail "usage: package_install.sh x86|x64|wow64 ..." ;;
esac

system="$prefix/drive_c/windows/system32"
drivers="$system/spool/drivers/$drivers_name"
if [ "$platform" = x64 ]; then
  folder="$prefix/drive_c/Program Files/VelmoPDF Pro"
  placed=("$drivers/velmonl.dll" "$drivers/velmoui.dll" "$drivers/velmopd.dll" "$drivers/velmodf.dll"
          "$system/velmodf.dll")
  held="drvsetup.exe uninstall.exe velmodf.dll velmonl.dll velmopd.dll velmoui.dll velmoui_de.dll"
  installed="printer|VelmoPDF Pro|KORVI|VelmoPDF Pro|Create PDF document
driver|VelmoPDF Pro|3|velmonl.dll|velmoui.dll|velmoui.dll||velmopd.dll
monitor|VelmoPDFMon|velmodf.dll
port|KORVI|VelmoPDFMon|VelmoPDF Pro port"
  driver_left="driver|VelmoPDF Pro|3|velmonl.dll|velmoui.dll|velmoui.dll||velmopd.dll"
else
  folder="$prefix/drive_c/Program Files/VelmoPDF Pro"
  placed=("$drivers/Korvipdf.dll" "$drivers/Korvipdu.dll" "$drivers/korvicore.dll" "$drivers/korvipdc.dll")
  held="drvsetup.exe korvicore.dll korvipdc.dll korvipdf.dll korvipdu.dll uninstall.exe velmopdu.dll"
  installed="printer|VelmoPDF Pro|KORVI|VelmoPDF Pro|Create PDF document
driver|VelmoPDF Pro|3|Korvipdf.dll|Korvipdu.dll|Korvipdu.dll||korvicore.dll,korvipdc.dll
port|KORVI|Local Port|Local Port"
  driver_left="driver|VelmoPDF Pro|3|Korvipdf.dll|Korvipdu.dll|Korvipdu.dll||korvicore.dll,korvipdc.dll"
fi

trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
probe() { run "$probe_exe" "$@" | tr -d '\r'; }
# The spooler as far as this printer goes, on the prefix's own platform.
state() { { probe printers; probe drivers "$environment"; probe monitors; probe ports; } | ours; }
forget() {
  probe deleteprinter "VelmoPDF Pro" >/dev/null
  probe deletedriver "$environment" "VelmoPDF Pro" >/dev/null
  if [ "$platform" = x86 ]; then
    probe deleteport KORVI >/dev/null
  else
    probe deletemonitor "Windows x64" VelmoPDFMon >/dev/null
  fi
}
# package: the package's exit code, with Wine's trace of the spooler calls
# (of the package and of the drvsetup it runs) in $trace.
package_code() {
  local code=0
  WINEDEBUG=+winspool,+localspl run "$package" /S </dev/null >/dev/null 2>"$trace" || code=$?
  wait_for_wine
  echo "$code"
}
# The uninstaller copies itself to the temporary folder and starts the copy:
# it has ended when the prefix runs no program.
uninstall() {
  WINEDEBUG=+winspool,+localspl run "$folder/uninstall.exe" /S </dev/null >/dev/null 2>"$trace" || true
  wait_for_wine
}
expect_files() {
  local what=$1 f
  [ "$(cd "$folder" 2>/dev/null && ls | sort | tr '\n' ' ')" = "$held " ] ||
    fail "$what: the program folder holds $(ls "$folder" 2>&1 | tr '\n' ' ')instead of $held"
  for f in "${placed[@]}"; do [ -f "$f" ] || fail "$what: $f was not placed"; done
}
expect_no_files() {
  local what=$1 f
  [ ! -e "$folder" ] || fail "$what: the program folder is left: $(ls "$folder" | tr '\n' ' ')"
  for f in "${placed[@]}"; do [ ! -e "$f" ] || fail "$what: $f is left"; done
}

# A prefix left by an earlier run starts without the printer and its files.
forget
rm -rf "$folder"
rm -f "${placed[@]}"
expect_state "before the test" ""

if [ "$mode" = wow64 ]; then
  code=$(package_code)
  monitor_path='C:\\windows\\system32\\spool\\drivers\\x64\\velmodf.dll'
  grep -qF "AddMonitorA ((null), 2, " "$trace" && grep -qF "\"VelmoPDFMon\" \"Windows x64\" \"$monitor_path\"" "$trace" ||
    fail "drvsetup did not add the 64-bit monitor: $(grep -F AddMonitor "$trace" | head -3)"
  grep -qF "LoadLibrary(L\"$monitor_path\") => 193" "$trace" ||
    fail "the monitor was refused for another reason: $(grep -F monitor_load "$trace" | head -3)"
  grep -qF '.pEnvironment: L"Windows x64"' "$trace" && grep -qF 'x64\\velmonl.dll' "$trace" ||
    fail "drvsetup did not add the 64-bit driver: $(grep -F pEnvironment "$trace" | head -3)"
  grep -qF "Can't find driver L\"VelmoPDF Pro\"" "$trace" ||
    fail "the printer was refused for another reason: $(grep -F AddPrinterW "$trace" | head -3)"
  [ "$code" = 1 ] || fail "the package ended with '$code' although drvsetup could not add the printer"
  echo "the package's drvsetup took the 64-bit steps; Wine's 32-bit spooler refused the monitor (193) and the printer (driver among the 32-bit ones)"
  expect_no_files "after drvsetup failed"
  left=$(state)
  [ -z "$left" ] || [ "$left" = "$driver_left" ] || fail "after drvsetup failed the spooler holds
$left"
  echo "the package ended with 1 and removed every file it had placed"
  forget
  echo "passed"
  exit 0
fi

code=$(package_code)
[ "$code" = 0 ] || fail "the package ended with $code"
expect_files "install"
expect_state "install" "$installed"
echo "install: the $platform set placed, the printer, its driver$( [ "$platform" = x64 ] && echo " and the monitor") registered"

code=$(package_code)
[ "$code" = 0 ] || fail "the second run ended with $code"
expect_files "second install"
expect_state "second install" "$installed"
echo "second install: nothing changed"

uninstall
expect_no_files "uninstall"
left=$(state)
if [ -n "$left" ]; then
  [ "$left" = "$driver_left" ] || fail "uninstall left
$left"
  grep -q 'dwDeleteFlag = 1 - unsupported' "$trace" || fail "uninstall left the driver, and Wine did not say why"
  [ "$(probe deletedriver "$environment" "VelmoPDF Pro")" = "deletedriver|1" ] ||
    fail "the driver left by uninstall could not be deleted: still in use?"
fi
expect_state "uninstall" ""
echo "uninstall: the printer, driver$( [ "$platform" = x64 ] && echo ", monitor") and files removed"
echo "passed"
