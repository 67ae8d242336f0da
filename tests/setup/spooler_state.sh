# Sourced by the tests against Wine's spooler (installer, package, monitor).
#
#   fail MESSAGE...              prints "FAILED: MESSAGE" and exits 1
#   ours                         keeps the lines of spooler_probe that are this
#                                printer's: the printer and driver "VelmoPDF
#                                Pro", the monitor "VelmoPDFMon", the port
#                                "KORVI" (Wine's port records name the monitor
#                                of local ports "Local Monitor": read as
#                                Windows names it, "Local Port")
#   expect_state WHAT EXPECTED   the caller's `state` must print EXPECTED

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

ours() {
  grep -E '^(printer|driver)\|VelmoPDF Pro\||^monitor\|VelmoPDFMon\||^port\|KORVI(\||$)' |
    sed 's/^port|KORVI|Local Monitor|/port|KORVI|Local Port|/' || true
}

expect_state() {
  local what=$1 expected=$2 actual
  actual=$(state)
  [ "$actual" = "$expected" ] || fail "$what: the spooler holds
$actual
instead of
$expected"
}
