#!/bin/bash
# velmopdf print against Ghostscript's pdfwrite on one drawing: 1000 A4 pages of
# 60 filled and stroked shapes, written as EMF pages and as PostScript by
# bench_make_shapes. Reports the time per page of each and velmopdf's peak
# memory for 100 and for 1000 pages (flat memory: about the same).
#   print_bench.sh [BUILD_DIR] [PAGES]
# Small run for the test suite: 20
set -euo pipefail
build=${1:-build/host}
pages=${2:-1000}
source "$(dirname "$0")/print_common.sh" bench_make_shapes

measure velmopdf "$build/cli/velmopdf" print "${files[@]}" -o "$work/ours.pdf" --paper A4 --no-open
ours=$seconds ours_kb=$kilobytes
measure gs gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$work/gs.pdf" "$work/emf/shapes.ps"
gs=$seconds gs_kb=$kilobytes
tenth=$((pages / 10))
measure velmopdf "$build/cli/velmopdf" print "${files[@]:0:$tenth}" -o "$work/small.pdf" --paper A4 --no-open
small_kb=$kilobytes
qpdf --check "$work/ours.pdf" >/dev/null
python3 - "$pages" "$ours" "$gs" "$ours_kb" "$gs_kb" "$small_kb" "$tenth" <<'PY'
import sys
pages, ours, gs, ours_kb, gs_kb, small_kb, tenth = sys.argv[1:]
pages, ours, gs = int(pages), float(ours), float(gs)
print(f"velmopdf print: {1000 * ours / pages:.3f} ms of processor time per page, peak {int(ours_kb) // 1024} MiB "
      f"({int(small_kb) // 1024} MiB for {tenth} pages)")
print(f"gs pdfwrite:    {1000 * gs / pages:.3f} ms of processor time per page, peak {int(gs_kb) // 1024} MiB")
print(f"velmopdf is {f'{gs / ours:.1f}' if ours > 0 else 'n/a (under 10 ms)'} times as fast per page "
      f"(goal: at least 3)")
PY
