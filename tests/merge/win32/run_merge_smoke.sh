#!/usr/bin/env bash
# Runs korvipdc.dll's MergePDF under Wine on files made by Ghostscript and
# qpdf: an append, an insert into a file with object streams, a file name
# outside the ANSI code page, and a refused input that must leave the
# existing file as it was. Exits 77 (skipped) without a working 32-bit Wine.
#
#   run_merge_smoke.sh SMOKE.exe KORVIPDC_DIR KORVICORE_DIR WORK_DIR
#
# The prefix and the Wine session are the build's shared ones (wine_env.sh).
set -euo pipefail
source "${VELMO_WINE_ENV:?run through velmo_add_wine_test}"
[ $# -eq 4 ] || { echo "usage: run_merge_smoke.sh SMOKE.exe KORVIPDC_DIR KORVICORE_DIR WORK_DIR"; exit 2; }
smoke=$1 work=$4
fail() { echo "FAILED: $*"; exit 1; }
wine_prepare
export LC_ALL=C.UTF-8  # the file name below reaches the program as UTF-16

files="$work/files"
rm -rf "$files" && mkdir -p "$files"
printf '%%!PS\n/Helvetica findfont 30 scalefont setfont 72 700 moveto (Existing) show showpage\n' >"$files/a.ps"
printf '%%!PS\n/Helvetica findfont 30 scalefont setfont 72 600 moveto (New one) show showpage\n72 500 moveto (New two) show showpage\n' >"$files/b.ps"
ps2pdf -dCompatibilityLevel=1.4 "$files/a.ps" "$files/existing.pdf"
ps2pdf -dCompatibilityLevel=1.5 "$files/b.ps" "$files/new.pdf"
qpdf --object-streams=generate "$files/existing.pdf" "$files/existing-objstm.pdf"
head -c 500 "$files/new.pdf" >"$files/truncated.pdf"
cp "$files/existing.pdf" "$files/append.pdf"
cp "$files/existing-objstm.pdf" "$files/insert.pdf"
named="$files/Übersicht Ω 文書.pdf"
cp "$files/existing.pdf" "$named"
cp "$files/existing.pdf" "$files/kept.pdf"

# One program run for every merge: starting a program under Wine is slow.
results=$(WINEPATH="$(windows_path "$2");$(windows_path "$3")" wine "$smoke" \
  "$(windows_path "$files/new.pdf")" "$(windows_path "$files/append.pdf")" 0 \
  "$(windows_path "$files/new.pdf")" "$(windows_path "$files/insert.pdf")" 1 \
  "$(windows_path "$files/new.pdf")" "$(windows_path "$named")" 0 \
  "$(windows_path "$files/truncated.pdf")" "$(windows_path "$files/kept.pdf")" 0 | tr -d '\r' | tr '\n' ' ')
[ "$results" = "1 1 1 0 " ] || fail "MergePDF results '$results', expected '1 1 1 0 '"

for pdf in "$files/append.pdf" "$files/insert.pdf" "$named"; do
  qpdf --check "$pdf" >/dev/null 2>&1 || fail "qpdf --check $pdf"
  [ "$(qpdf --show-npages "$pdf")" = 3 ] || fail "$pdf does not have 3 pages"
done
pdftotext -f 1 -l 1 "$files/insert.pdf" - | grep -q "New one" || fail "the inserted pages do not come first"
pdftotext -f 1 -l 1 "$files/append.pdf" - | grep -q "Existing" || fail "the appended pages do not come last"
cmp -s "$files/existing.pdf" "$files/kept.pdf" || fail "a refused merge changed the existing file"
leftovers=$(find "$files" -name '~merge*' | wc -l)
[ "$leftovers" -eq 0 ] || fail "temporary files are left behind"
echo "merge smoke: all merges under Wine pass"
