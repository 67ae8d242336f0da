#!/usr/bin/env bash
# The port monitor velmodf.dll in Wine's spooler, in the spooler tests' own
# prefix: added by AddMonitor from a 64-bit program, listed by EnumMonitors,
# its port "KORVI" listed by EnumPorts at both levels, a job of the spooler's
# ended on the port, and removed again by DeleteMonitor.
#
#   wine64_monitor.sh WINE64_SH PREFIX BIN_DIR
#
# BIN_DIR holds velmodf.dll and spooler_probe.exe. The
# monitor is placed where the setup package places it and drvsetup names it,
# the spooler's x64 driver directory. Exits 77 (skipped) without wine64.
#
# Where Wine's spooler differs from Windows':
# - SetJob takes no job-control command (it sets only a job's document
#   name) and still succeeds: the job the port ends stays in Wine's queue.
#   The test checks, in Wine's trace, that the port asked the spooler to end
#   exactly that job (JOB_CONTROL_SENT_TO_PRINTER, 6) and that Wine said it
#   ignored it.
set -euo pipefail

source "$(dirname "$0")/../setup/own_prefix.sh"
source "$(dirname "$0")/../setup/spooler_state.sh"
own_prefix "$1" "$2"
bin=$3
drivers="$prefix/drive_c/windows/system32/spool/drivers/x64"
monitor='C:\windows\system32\spool\drivers\x64\velmodf.dll'
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT

probe() { in_prefix "$bin/spooler_probe.exe" "$@" | tr -d '\r'; }
expect() {
  local what=$1 expected=$2 actual=$3
  [ "$actual" = "$expected" ] || fail "$what: '$actual' instead of '$expected'"
}

# A prefix left by an earlier run starts without the monitor.
probe deletemonitor "Windows x64" VelmoPDFMon >/dev/null
mkdir -p "$drivers"
cp "$bin/velmodf.dll" "$drivers/"
expect "before the test" "" "$(probe all | ours)"

expect "AddMonitor" "addmonitor|1|0" "$(probe addmonitor VelmoPDFMon "Windows x64" "$monitor")"
expect "EnumMonitors" "monitor|VelmoPDFMon|velmodf.dll" "$(probe monitors | ours)"
expect "EnumPorts level 2" "port|KORVI|VelmoPDFMon|VelmoPDF Pro port" "$(probe ports | ours)"
expect "EnumPorts level 1" "port|KORVI" "$(probe ports 1 | ours)"
echo "the monitor is listed, with its port KORVI at both levels"

# ERROR_PRINT_MONITOR_ALREADY_INSTALLED
expect "a second AddMonitor" "addmonitor|0|3006" "$(probe addmonitor VelmoPDFMon "Windows x64" "$monitor")"

# A job of the spooler's through the port's own functions.
job=$(WINEDEBUG=+winspool in_prefix "$bin/spooler_probe.exe" portjob "$monitor" "VelmoPDF monitor test" 2>"$trace" |
  tr -d '\r')
for call in StartDocPrinter OpenPort StartDocPort WritePort EndDocPort ClosePort; do
  grep -qx "call|$call|1|0" <<<"$job" || fail "the job's $call failed: $job"
done
id=$(sed -n 's/^job|//p' <<<"$job")
if grep -qx 'queued|1' <<<"$job"; then
  grep -q "SetJobW ([0-9A-Fa-f]*, $id, 0, 0000000000000000, 6)" "$trace" ||
    fail "the port did not ask the spooler to end job $id: $(grep SetJobW "$trace")"
  grep -q 'fpSetJob Ignoring everything other than document title' "$trace" ||
    fail "job $id stayed in the queue, and Wine did not say why"
  echo "the port ended job $id with the spooler (Wine's SetJob takes no job-control command: it stays queued)"
else
  echo "the port ended job $id with the spooler: it left the queue"
fi

expect "DeleteMonitor" "deletemonitor|1|0" "$(probe deletemonitor "Windows x64" VelmoPDFMon)"
expect "after DeleteMonitor" "" "$(probe all | ours)"
# ERROR_UNKNOWN_PRINT_MONITOR
expect "a second DeleteMonitor" "deletemonitor|0|3000" "$(probe deletemonitor "Windows x64" VelmoPDFMon)"
rm -f "$drivers/velmodf.dll"
echo "passed"
