#!/usr/bin/env bash
# Runs the smoke program and checks the PDFs it writes with qpdf.
#
#   run_smoke.sh host SMOKE WORK_DIR
#   run_smoke.sh wine SMOKE.exe DLL_DIR WORK_DIR
#   run_smoke.sh wine64 WINE64_SH SMOKE.exe WORK_DIR
#
# In wine mode the program runs under Wine in the prefix WINEPREFIX (default
# WORK_DIR/wineprefix; see wine_env.sh) and finds korvicore.dll in DLL_DIR.
# Exits 77 (skipped) when Wine is missing or cannot run 32-bit programs here.
set -euo pipefail
source "$(dirname "$0")/wine_env.sh"

fail() { echo "FAILED: $*"; exit 1; }

mode="${1:-}"
case "$mode" in
  host) [ $# -eq 3 ] || fail "usage: run_smoke.sh host SMOKE WORK_DIR"; smoke="$2"; work="$3" ;;
  wine) [ $# -eq 4 ] || fail "usage: run_smoke.sh wine SMOKE.exe DLL_DIR WORK_DIR"; smoke="$2"; dlldir="$3"; work="$4"
        export WINEPREFIX="${WINEPREFIX:-$work/wineprefix}" ;;
  # tests/win64/wine64.sh runs the program; korvicore.dll lies beside it.
  wine64) [ $# -eq 4 ] || fail "usage: run_smoke.sh wine64 WINE64_SH SMOKE.exe WORK_DIR"; wine64="$2"; smoke="$3"; work="$4" ;;
  *) fail "usage: run_smoke.sh host|wine|wine64 ..." ;;
esac
command -v qpdf >/dev/null || fail "qpdf is not installed (scripts/setup.sh installs it)"

out="$work/out"
rm -rf "$out"
mkdir -p "$out"
attachment="$out/report.txt"
printf 'Attached by the smoke test.\r\nSecond line.\r\n' >"$attachment"

run_smoke() {
  local started=$SECONDS
  if [ "$mode" = host ]; then
    "$smoke" "$attachment" "$out/classic.pdf" "$out/objstm.pdf"
  elif [ "$mode" = wine64 ]; then
    local status=0
    bash "$wine64" run "$smoke" "$(windows_path "$attachment")" \
      "$(windows_path "$out/classic.pdf")" "$(windows_path "$out/objstm.pdf")" || status=$?
    [ "$status" -ne 77 ] || exit 77
    [ "$status" -eq 0 ] || fail "the smoke program exited with $status"
  else
    wine_prepare
    started=$SECONDS
    local status=0
    WINEPATH="$(windows_path "$dlldir")" wine "$smoke" "$(windows_path "$attachment")" \
      "$(windows_path "$out/classic.pdf")" "$(windows_path "$out/objstm.pdf")" || status=$?
    [ "$status" -eq 0 ] || fail "the smoke program exited with $status"
  fi
  echo "smoke program ran in $((SECONDS - started)) s"
}

# check_pdf FILE REVISION: structure, both passwords, the page and the attachment.
check_pdf() {
  local pdf="$1" revision="$2" text
  [ -s "$pdf" ] || fail "$pdf was not written"
  for password in smoke-user smoke-owner; do
    text=$(qpdf --check --password="$password" "$pdf" 2>&1) || fail "qpdf --check with $password: $text"
    grep -q "No syntax or stream encoding errors found" <<<"$text" || fail "qpdf --check with $password: $text"
  done
  if text=$(qpdf --check "$pdf" 2>&1); then
    fail "$pdf opens without a password"
  fi
  grep -qi "password" <<<"$text" || fail "$pdf without a password: $text"
  text=$(qpdf --show-encryption --password=smoke-owner "$pdf" 2>&1) || fail "qpdf --show-encryption: $text"
  grep -q "R = $revision" <<<"$text" || fail "not revision $revision: $text"
  grep -q "Supplied password is owner password" <<<"$text" || fail "the owner password is not the owner's: $text"
  # Revision 3: the owner password recovers the user password only when /O is right.
  if [ "$revision" = 3 ]; then
    grep -q "User password = smoke-user" <<<"$text" || fail "owner key does not yield the user password: $text"
  fi
  text=$(qpdf --show-npages --password=smoke-user "$pdf" 2>&1) || fail "qpdf --show-npages: $text"
  [ "$text" = 1 ] || fail "$pdf has $text pages, expected 1"
  text=$(qpdf --list-attachments --verbose --password=smoke-user "$pdf" 2>&1) || fail "qpdf --list-attachments: $text"
  grep -q "Untitled Object 1" <<<"$text" || fail "attachment not listed: $text"
  grep -q "preferred name: report.txt" <<<"$text" || fail "attachment file name not listed: $text"
  qpdf --show-attachment="Untitled Object 1" --password=smoke-user "$pdf" >"$out/extracted.txt" 2>&1 ||
    fail "qpdf --show-attachment: $(cat "$out/extracted.txt")"
  cmp -s "$attachment" "$out/extracted.txt" || fail "the embedded file differs from the attached one"
  # One image per filter, each decoded by poppler.
  if command -v pdfimages >/dev/null; then
    text=$(pdfimages -list -upw smoke-user "$pdf" 2>&1) || fail "pdfimages -list: $text"
    [ "$(grep -c ' image ' <<<"$text")" = 7 ] || fail "expected 7 images: $text"
    for enc in jpeg jpx ccitt; do
      grep -q " $enc " <<<"$text" || fail "no $enc image: $text"
    done
    mkdir -p "$out/images"
    pdfimages -upw smoke-user "$pdf" "$out/images/i" >/dev/null 2>&1 || fail "pdfimages cannot decode the images"
    [ "$(ls "$out/images" | wc -l)" = 7 ] || fail "pdfimages decoded $(ls "$out/images" | wc -l) of 7 images"
    rm -rf "$out/images"
  fi
  echo "ok: $pdf"
}

run_smoke
check_pdf "$out/classic.pdf" 3
check_pdf "$out/objstm.pdf" 6
grep -q "/ObjStm" "$out/objstm.pdf" || fail "objstm.pdf has no object stream"
echo "smoke: both PDFs pass"
