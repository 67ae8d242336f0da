#!/usr/bin/env bash
# drvsetup (the 64-bit test build) against Wine's own spooler, in the spooler
# tests' own prefix: install, a second install, uninstall, with the exit
# code of each.
#
#   wine64_install.sh WINE64_SH BIN_DIR PREFIX
#
# BIN_DIR holds drvsetup.exe, spooler_probe.exe and the 64-bit set (velmonl,
# velmoui, velmopd, velmodf), which is placed in the spooler's x64 driver
# directory as the setup package places it. Exits 77 (skipped) without wine64.
#
# Where Wine's spooler differs from Windows':
# - AddPrinterDriver takes a driver whose files are missing, and AddPrinter
#   takes the port "KORVI" that no monitor provides (Windows refuses an
#   unknown port): the install without the files may succeed; its exit code
#   must then say so.
# - AddPrinter over an existing printer replaces it instead of failing: the
#   second install uses the same language and must leave everything as it was.
# - DeletePrinterDriverEx refuses DPD_DELETE_UNUSED_FILES: the driver stays.
#   The test checks, in Wine's trace, that drvsetup asked for the deletion and
#   that Wine refused only the flag, then shows the driver was not in use by
#   deleting it without the flag.
set -euo pipefail

source "$(dirname "$0")/own_prefix.sh"
source "$(dirname "$0")/spooler_state.sh"
runner=$1
bin=$2
own_prefix "$runner" "$3"
drivers="$prefix/drive_c/windows/system32/spool/drivers/x64"
drvsetup="Z:$(echo "$bin/drvsetup.exe" | tr / '\\')"
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT

probe() { bash "$runner" run "$bin/spooler_probe.exe" "$@" | tr -d '\r'; }

# The spooler as far as this printer goes: printer, driver, monitor and port.
state() { probe all | ours; }

# run_drvsetup_code ARGS...: drvsetup's exit code, with Wine's trace of the
# spooler calls in $trace.
run_drvsetup_code() {
  WINEDEBUG=+winspool in_prefix "$bin/spooler_probe.exe" run "$drvsetup" "$@" 2>"$trace" | tr -d '\r' |
    sed -n 's/^exit|//p'
}

run_drvsetup() {
  local expected=$1
  shift
  local code
  code=$(run_drvsetup_code "$@")
  [ "$code" = "$expected" ] || fail "drvsetup $* ended with exit code '${code}', not $expected"
  echo "drvsetup $*: exit $code"
}

# Removes the printer, its driver and the monitor behind drvsetup's back.
forget() {
  probe deleteprinter "VelmoPDF Pro" >/dev/null
  probe deletedriver "Windows x64" "VelmoPDF Pro" >/dev/null
  probe deletemonitor "Windows x64" VelmoPDFMon >/dev/null
}

set64=(velmonl.dll velmoui.dll velmopd.dll velmodf.dll)
# A prefix left by an earlier run starts empty again.
forget
for f in "${set64[@]}"; do rm -f "$drivers/$f" "$drivers/3/$f"; done
expect_state "before the test" ""

# Without the driver files Windows refuses the driver and so the printer;
# Wine takes the driver all the same. Either way the exit code must say
# whether the printer is there.
code=$(run_drvsetup_code de)
listed=$(probe printers | grep -cF 'VelmoPDF Pro|KORVI' || true)
case "$code:$listed" in
  1:0) echo "drvsetup de without the driver files: exit 1, no printer" ;;
  0:1) echo "drvsetup de without the driver files: exit 0, printer there (Wine takes a driver whose files are missing)" ;;
  *) fail "drvsetup de without the driver files: exit code '$code' with $listed printers VelmoPDF Pro" ;;
esac
forget

mkdir -p "$drivers"
for f in "${set64[@]}"; do cp "$bin/$f" "$drivers/"; done
installed="printer|VelmoPDF Pro|KORVI|VelmoPDF Pro|Erstellen von PDF-Dokumenten
driver|VelmoPDF Pro|3|velmonl.dll|velmoui.dll|velmoui.dll||velmopd.dll
monitor|VelmoPDFMon|velmodf.dll
port|KORVI|VelmoPDFMon|VelmoPDF Pro port"

run_drvsetup 0 de
expect_state "install" "$installed"
for f in velmonl.dll velmoui.dll velmopd.dll; do
  [ -f "$drivers/3/$f" ] || fail "the spooler did not take $f into its version-3 directory"
done

run_drvsetup 0 de
expect_state "second install" "$installed"

run_drvsetup 0 uninstall x
grep -q 'DeletePrinterDriverExW (null) L"Windows x64" L"VelmoPDF Pro" 1 3' "$trace" ||
  fail "drvsetup uninstall did not ask the spooler to delete the driver with its unused files"
left=$(state)
if [ -n "$left" ]; then
  [ "$left" = "driver|VelmoPDF Pro|3|velmonl.dll|velmoui.dll|velmoui.dll||velmopd.dll" ] ||
    fail "uninstall left
$left"
  grep -q 'dwDeleteFlag = 1 - unsupported' "$trace" || fail "uninstall left the driver, and Wine did not say why"
  [ "$(probe deletedriver "Windows x64" "VelmoPDF Pro")" = "deletedriver|1" ] ||
    fail "the driver left by uninstall could not be deleted: still in use?"
  echo "Wine's DeletePrinterDriverEx refused DPD_DELETE_UNUSED_FILES; the driver, not in use, was deleted without it"
fi
expect_state "uninstall" ""

# Uninstalling what is not there succeeds.
run_drvsetup 0 uninstall x

# The French comment arrives as the ANSI text it is.
run_drvsetup 0 fr
[ "$(probe printers | grep -F 'VelmoPDF Pro')" = "printer|VelmoPDF Pro|KORVI|VelmoPDF Pro|Créer des documents PDF" ] ||
  fail "the French comment is $(probe printers | grep -F 'VelmoPDF Pro')"
run_drvsetup 0 uninstall x
forget
echo "passed"
