#!/usr/bin/env bash
# The largest page (tests/win32/large_page.c): a 600 dpi colour scan of an A3
# page with each compression, written by korvicore within the memory of a
# 32-bit process (under 32-bit Wine, or on the host under an address-space
# limit of 1.5 GB), then checked: qpdf accepts the file, poppler lists the
# three images at their full size and renders each page like the one coded
# without loss. Takes about a minute.
#
#   run_large_page.sh host LARGE_PAGE WORK_DIR
#   run_large_page.sh wine LARGE_PAGE.exe DLL_DIR WORK_DIR
set -euo pipefail
source "$(dirname "$0")/wine_env.sh"

fail() { echo "FAILED: $*"; exit 1; }

mode="${1:-}"
case "$mode" in
  host) [ $# -eq 3 ] || fail "usage: run_large_page.sh host LARGE_PAGE WORK_DIR"; program="$2"; work="$3" ;;
  wine) [ $# -eq 4 ] || fail "usage: run_large_page.sh wine LARGE_PAGE.exe DLL_DIR WORK_DIR"
        program="$2"; dlldir="$3"; work="$4" ;;
  *) fail "usage: run_large_page.sh host|wine ..." ;;
esac
for tool in qpdf pdfimages pdftoppm compare; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh installs it)"
done

out="$work/large_page.out"
rm -rf "$out"
mkdir -p "$out"
pdf="$out/large.pdf"
status=0
if [ "$mode" = host ]; then
  # What a 32-bit process can count on, less the application's share.
  (ulimit -v $((1536 * 1024)) && exec /usr/bin/time -f "%e s, peak %M KB" -o "$out/time" "$program" "$pdf") || status=$?
else
  wine_prepare
  WINEPATH="$(windows_path "$dlldir")" /usr/bin/time -f "%e s, peak %M KB" -o "$out/time" \
    wine "$program" "$(windows_path "$pdf")" || status=$?
fi
[ "$status" -eq 0 ] || fail "large_page exited with $status: $(cat "$out/time" 2>/dev/null)"
echo "written in $(tail -n 1 "$out/time"), $(($(stat -c %s "$pdf") / 1048576)) MiB"

text=$(qpdf --check "$pdf" 2>&1) || fail "qpdf --check: $text"
grep -q "No syntax or stream encoding errors found" <<<"$text" || fail "qpdf --check: $text"
list=$(pdfimages -list "$pdf" 2>&1) || fail "pdfimages -list: $list"
for enc in image jpeg jpx; do
  grep -Eq "^ +[0-9]+ +[0-9]+ +image +7016 +9921 +rgb +3 +8 +$enc " <<<"$list" || fail "no 7016 x 9921 $enc image: $list"
done
# Every page decoded and drawn; the lossy pages look like the lossless one.
pdftoppm -r 8 -png "$pdf" "$out/page" 2>"$out/render.log" || fail "pdftoppm: $(cat "$out/render.log")"
[ ! -s "$out/render.log" ] || fail "poppler complained: $(cat "$out/render.log")"
for page in 2 3; do
  psnr=$(compare -metric PSNR "$out/page-1.png" "$out/page-$page.png" null: 2>&1 | cut -d' ' -f1 || true)
  awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p + 0 > 30) }' || fail "page $page differs from page 1: PSNR $psnr dB"
done
spread=$(convert "$out/page-1.png" -format '%[fx:standard_deviation]' info:)
awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }' || fail "page 1 is blank (standard deviation $spread)"
echo "large_page: Flate, JPEG and JPEG 2000 pages pass"
rm -rf "$out"
