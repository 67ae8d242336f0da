#!/usr/bin/env bash
# Prints the test page and every EMF under tests/emf/files with two builds of
# the velmopdf command and compares the PDFs byte for byte, their file
# identifiers and dates fixed (pdf_fixed.py). Lists each file as "same" or
# "DIFFERS"; exits 1 when any differs.
#   compare_prints.sh VELMOPDF_BEFORE VELMOPDF_AFTER
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: compare_prints.sh VELMOPDF_BEFORE VELMOPDF_AFTER" >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VELMOPDF_HOME=$work/home
status=0
print() {  # print BUILD SIDE NAME [EMF]
  local out="$work/$2.$3.pdf"
  if [ $# -eq 4 ]; then "$1" print "$4" -o "$out" >/dev/null 2>&1 || true
  else "$1" testpage -o "$out" >/dev/null 2>&1 || true; fi
  [ -f "$out" ] && python3 "$root/scripts/pdf_fixed.py" "$out" "$out.fixed"
}
compare() {  # compare NAME [EMF]
  print "$before" before "$@"
  print "$after" after "$@"
  if [ -f "$work/before.$1.pdf.fixed" ] && [ -f "$work/after.$1.pdf.fixed" ] &&
     cmp -s "$work/before.$1.pdf.fixed" "$work/after.$1.pdf.fixed"; then
    echo "same     $1"
  else
    echo "DIFFERS  $1"
    status=1
  fi
}
before=$1
after=$2
compare testpage
for emf in "$root"/tests/emf/files/*.emf; do compare "$(basename "$emf" .emf)" "$emf"; done
exit $status
