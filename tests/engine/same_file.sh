#!/usr/bin/env bash
# The AES-256 file of the fixed random source, written by the host's program
# and by the win64 program under wine64, must be the same byte for byte (the
# same algorithms on Nettle and on CNG), and open with its passwords.
#
#   same_file.sh WINE64_SH WIN64_PROGRAM.exe HOST_PROGRAM WORK_DIR
# Exits 77 (skipped) when the host's program has not been built.
set -euo pipefail
wine64_sh=$1 windows=$2 host=$3 work=$4
if [ ! -x "$host" ]; then
  echo "SKIPPED: no host build of $(basename "$host") at $host (build the host preset first)" >&2
  exit 77
fi
fail() { echo "FAILED: $*"; exit 1; }
windows_path() { echo "Z:$(realpath "$1")" | tr / '\\'; }
mkdir -p "$work"
for layout in classic streams; do
  rm -f "$work/host-$layout.pdf" "$work/wine64-$layout.pdf"
  "$host" "$work/host-$layout.pdf" "$layout" || fail "the host program failed ($layout)"
  status=0
  bash "$wine64_sh" run "$windows" "$(windows_path "$work")\\wine64-$layout.pdf" "$layout" || status=$?
  [ "$status" -ne 77 ] || exit 77
  [ "$status" -eq 0 ] || fail "the win64 program exited with $status ($layout)"
  cmp "$work/host-$layout.pdf" "$work/wine64-$layout.pdf" || fail "the $layout files differ"
  grep -q "/R 6" "$work/host-$layout.pdf" || fail "not revision 6 ($layout)"
  for password in user owner; do
    text=$(qpdf --check --password="$password" "$work/host-$layout.pdf" 2>&1) || fail "qpdf --check with $password: $text"
  done
  ! qpdf --check "$work/host-$layout.pdf" >/dev/null 2>&1 || fail "the $layout file opens without a password"
  echo "ok: $layout, $(stat -c %s "$work/host-$layout.pdf") bytes, the same on both"
done
