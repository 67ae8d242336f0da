#!/usr/bin/env bash
# The user-interface driver's end of a document merges the new pages into the
# existing file through the merge library it finds in the version-3 driver
# directory of its platform (x64\3 for the 64-bit set, w32x86\3 for the
# 32-bit one), and keeps the new pages beside the file when the library is
# not there.
#
#   end_merge.sh wine64 WINE64_SH PREFIX PROBE.exe DLL...   (64-bit, a prefix of the test's own)
#   end_merge.sh wine PROBE.exe DLL...                      (32-bit, the build's shared prefix)
#
# The DLLs are placed in the driver directory for the test (the prefix is the
# tests' own) and removed after it. Exits 77 (skipped) where Wine cannot run the probe.
set -euo pipefail
here=$(dirname "$0")

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

mode=${1:-}
case "$mode" in
  wine64)
    [ $# -ge 5 ] || fail "usage: end_merge.sh wine64 WINE64_SH PREFIX PROBE.exe DLL..."
    source "$here/../../setup/own_prefix.sh"
    own_prefix "$2" "$3"
    probe=$4
    shift 4
    platform=x64
    run_probe() { in_prefix "$probe" "$@"; }
    ;;
  wine)
    [ $# -ge 3 ] || fail "usage: end_merge.sh wine PROBE.exe DLL..."
    source "$here/../../win32/wine_env.sh"
    wine_prepare
    prefix=$WINEPREFIX
    probe=$2
    shift 2
    platform=w32x86
    run_probe() { wine "$probe" "$@"; }
    ;;
  *) fail "usage: end_merge.sh wine64|wine ..." ;;
esac
command -v qpdf >/dev/null || fail "qpdf is not installed (scripts/setup.sh installs it)"

directory="$prefix/drive_c/windows/system32/spool/drivers/$platform/3"
work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-end-merge.XXXXXX")
placed=()
cleanup() {
  for f in "${placed[@]}"; do rm -f "$directory/$f"; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$directory"
for dll in "$@"; do
  name=$(basename "$dll")
  cp "$dll" "$directory/$name"
  placed+=("$name")
done
folder="Z:$(echo "$work" | tr / '\\')"

pages() { qpdf --show-npages "$1" 2>&1; }

# expect_run WHAT ARGS...: runs the probe, which must end the event with 1.
expect_run() {
  local what=$1
  shift
  output=$(run_probe "$folder" "$@" | tr -d '\r') || fail "$what: the probe failed: $output"
  grep -qx 'end|1' <<<"$output" || fail "$what: the end of the document failed: $output"
  grep -qiF "\\spool\\drivers\\$platform\\3\\" <<<"$(sed -n 's/^library|//p' <<<"$output")" ||
    fail "$what: the library is looked for elsewhere: $output"
}

for how in append insert; do
  rm -f "$work"/*
  expect_run "$how" $([ "$how" = insert ] && echo insert)
  ! grep -q '^notice|' <<<"$output" || fail "$how: the user was told something: $output"
  [ "$(pages "$work/existing.pdf")" = 3 ] || fail "$how: the existing file has $(pages "$work/existing.pdf") pages, not 3"
  [ ! -e "$work/new.pdf" ] || fail "$how: the new pages were not removed after the merge"
  echo "$how: merged through $(sed -n 's/^library|//p' <<<"$output")"
done

# Without the library the existing file stays as it was and the new pages
# are kept beside it, and the user is told where.
for f in "${placed[@]}"; do rm -f "$directory/$f"; done
placed=()
rm -f "$work"/*
expect_run "without the library"
grep -q '^notice|merge-unavailable|.*existing.pdf|.*existing (new pages).pdf$' <<<"$output" ||
  fail "without the library the user was not told where the pages are: $output"
[ "$(pages "$work/existing.pdf")" = 2 ] || fail "without the library the existing file changed"
[ "$(pages "$work/existing (new pages).pdf")" = 1 ] || fail "without the library the new pages were not kept beside it"
echo "without the library: the existing file unchanged, the new pages kept beside it"
echo "passed"
