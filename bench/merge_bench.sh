#!/usr/bin/env bash
# Merging a 1000-page document into another, against qpdf and pdfunite on
# the same files, in one run: wall time and peak memory of each.
#
#   bash bench/merge_bench.sh [BUILD_DIR] [PAGES] [RUNS]
# Small run for the test suite: 20 1
#
# EXISTING is made by Ghostscript (text and shapes on every page) and, as a
# second case, rewritten by qpdf with object streams; NEW is written by our
# engine, as a print job would. Then forms and protected files against qpdf
# alone (pdfunite keeps neither): a form of PAGES pages with four filled
# fields a page merged into another such form (every name taken, so every
# field renamed), and the Ghostscript file protected by qpdf with an owner
# password alone (AES-128, and AES-256 of revision 6) taking NEW. Each tool
# runs RUNS times; the best wall time and its peak memory are reported.
set -euo pipefail
build=${1:-build/host}
pages=${2:-1000}
runs=${3:-3}
velmopdf=$build/cli/velmopdf
make_pages=$build/bench/bench_make_pages
source "$(dirname "$0")/require.sh"
require_built merge_bench "$build" cli/velmopdf:velmopdf bench/bench_make_pages:bench_make_pages
require_tools merge_bench /usr/bin/time:time qpdf:qpdf pdfunite:poppler-utils ps2pdf:ghostscript python3:python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/pages.ps" <<PS
%!PS
/Helvetica findfont 14 scalefont setfont
1 1 $pages {
  /n exch def
  72 780 moveto (Page ) show n 10 string cvs show
  0 1 30 { /i exch def 72 750 i 22 mul sub moveto
    (The quick brown fox jumps over the lazy dog, line ) show i 4 string cvs show } for
  n 7 mod 7 div 0.3 0.6 setrgbcolor 300 100 200 120 rectfill
  showpage
} for
PS
ps2pdf -dCompatibilityLevel=1.5 "$work/pages.ps" "$work/existing-gs.pdf"
qpdf --object-streams=generate "$work/existing-gs.pdf" "$work/existing-objstm.pdf"
"$make_pages" "$work/new.pdf" "$pages"

# best wall seconds and the peak resident kilobytes of that run
measure() {
  local best="" rss=""
  for _ in $(seq "$runs"); do
    cp "$work/existing.pdf" "$work/target.pdf"
    rm -f "$work/out.pdf"
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; return 1; }
    read -r wall kb < "$work/time"
    if [ -z "$best" ] || awk "BEGIN{exit !($wall < $best)}"; then best=$wall rss=$kb; fi
  done
  echo "$best $rss"
}

# compare KIND ADDED [pdfunite]: the merges of ADDED into existing.pdf, one row a tool
compare() {
  local kind=$1 added=$2 vw vm qw qm uw um row
  read -r vw vm < <(measure "$velmopdf" merge "$added" "$work/target.pdf")
  read -r qw qm < <(measure qpdf --empty --pages "$work/existing.pdf" "$added" -- "$work/out.pdf")
  local rows=("velmopdf $vw $vm" "qpdf $qw $qm")
  if [ "${3:-}" = pdfunite ]; then
    read -r uw um < <(measure pdfunite "$work/existing.pdf" "$added" "$work/out.pdf")
    rows+=("pdfunite $uw $um")
  fi
  local label="$kind ($(du -k "$work/existing.pdf" | cut -f1) KiB)"
  for row in "${rows[@]}"; do
    set -- $row
    printf "%-28s %-10s %10s %12.1f\n" "$label" "$1" "$2" "$(awk "BEGIN{print $3 / 1024}")"
  done
  if awk "BEGIN{exit !($vw > 0)}"; then
    echo "  qpdf / velmopdf wall time: $(awk "BEGIN{printf \"%.1f\", $qw / $vw}")x"
  else
    echo "  velmopdf ran below the timer's 10 ms"
  fi
}

printf "%-28s %-10s %10s %12s\n" "existing file" "tool" "wall (s)" "peak (MiB)"
for kind in gs objstm; do
  cp "$work/existing-$kind.pdf" "$work/existing.pdf"
  compare "$kind" "$work/new.pdf" pdfunite
done
python3 "$(dirname "$0")/form_pages.py" "$work/form-old.pdf" "$pages" 4 Old
python3 "$(dirname "$0")/form_pages.py" "$work/form-new.pdf" "$pages" 4 New
qpdf --encrypt '' owner 128 --use-aes=y -- "$work/existing-gs.pdf" "$work/existing-aes128.pdf"
qpdf --encrypt '' owner 256 -- "$work/existing-gs.pdf" "$work/existing-aes256.pdf"
cp "$work/form-old.pdf" "$work/existing.pdf"
compare form "$work/form-new.pdf"
for kind in aes128 aes256; do
  cp "$work/existing-$kind.pdf" "$work/existing.pdf"
  compare "$kind" "$work/new.pdf"
done
echo "NEW: $pages engine pages, $(du -k "$work/new.pdf" | cut -f1) KiB; merged result checked:"
cp "$work/existing-objstm.pdf" "$work/target.pdf"
"$velmopdf" merge "$work/new.pdf" "$work/target.pdf"
echo "  $(qpdf --check "$work/target.pdf" 2>&1 | grep -m1 -E "No syntax|ERROR|WARNING")"
echo "  pages: $(qpdf --show-npages "$work/target.pdf")"
cp "$work/form-old.pdf" "$work/target.pdf"
"$velmopdf" merge "$work/form-new.pdf" "$work/target.pdf"
echo "  forms: $(qpdf --check "$work/target.pdf" 2>&1 | grep -m1 -E "No syntax|ERROR|WARNING"); fields: $(qpdf --json --json-key=acroform "$work/target.pdf" | grep -c '"fullname"')"
