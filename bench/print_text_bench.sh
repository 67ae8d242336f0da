#!/bin/bash
# velmopdf print against Ghostscript's pdfwrite on one text: 1000 A4 pages of
# 50 lines of text in two fonts, written as EMF pages and as PostScript by
# bench_make_text_pages. Reports the processor time per page of each, the
# file sizes, and velmopdf's peak memory for a tenth of the pages and for all
# of them (flat memory: about the same).
#   print_text_bench.sh [BUILD_DIR] [PAGES]
# Small run for the test suite: 20
set -euo pipefail
build=${1:-build/host}
pages=${2:-1000}
source "$(dirname "$0")/print_common.sh" bench_make_text_pages

fonts=$(dirname "$(fc-match -f '%{file}' 'Liberation Sans')")
measure velmopdf "$build/cli/velmopdf" print "${files[@]}" -o "$work/ours.pdf" --paper A4 --no-open
ours=$seconds ours_kb=$kilobytes
measure gs gs -q -dNOPAUSE -dBATCH -dSAFER -sFONTPATH="$fonts" -sDEVICE=pdfwrite -sOutputFile="$work/gs.pdf" \
  "$work/emf/text.ps"
gs=$seconds gs_kb=$kilobytes
tenth=$((pages / 10))
measure velmopdf "$build/cli/velmopdf" print "${files[@]:0:$tenth}" -o "$work/small.pdf" --paper A4 --no-open
small_kb=$kilobytes
qpdf --check "$work/ours.pdf" >/dev/null
# Both files carry the same words.
ours_words=$(pdftotext "$work/ours.pdf" - | wc -w)
gs_words=$(pdftotext "$work/gs.pdf" - | wc -w)
python3 - "$pages" "$ours" "$gs" "$ours_kb" "$gs_kb" "$small_kb" "$tenth" "$(stat -c %s "$work/ours.pdf")" \
  "$(stat -c %s "$work/gs.pdf")" "$ours_words" "$gs_words" <<'PY'
import sys
pages, ours, gs, ours_kb, gs_kb, small_kb, tenth, ours_size, gs_size, ours_words, gs_words = sys.argv[1:]
pages, ours, gs = int(pages), float(ours), float(gs)
print(f"velmopdf print: {1000 * ours / pages:.3f} ms of processor time per page, peak {int(ours_kb) // 1024} MiB "
      f"({int(small_kb) // 1024} MiB for {tenth} pages), {int(ours_size) / pages / 1024:.1f} KiB per page, "
      f"{ours_words} words")
print(f"gs pdfwrite:    {1000 * gs / pages:.3f} ms of processor time per page, peak {int(gs_kb) // 1024} MiB, "
      f"{int(gs_size) / pages / 1024:.1f} KiB per page, {gs_words} words")
print(f"velmopdf is {f'{gs / ours:.1f}' if ours > 0 else 'n/a (under 10 ms)'} times as fast per page "
      f"(goal: at least 4); "
      f"its file is {int(ours_size) / int(gs_size):.2f} times the size (goal: no larger)")
PY
