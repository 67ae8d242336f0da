#!/usr/bin/env bash
# The cost of the archive: the text benchmark's pages (A4 pages of 50 lines
# of text in two fonts, as print_text_bench.sh prints them) through velmopdf
# print as plain PDF and at each PDF/A level, the four in turn RUNS times:
# each run's processor time (user and system of the finished process, to the
# microsecond), the medians, the median of each pair's ratio to plain PDF,
# and the file sizes. A level adds its metadata, its output intent's profile
# and the programs of the fonts plain PDF leaves out (the no-embed list does
# not apply), once a file.
#
#   bash bench/pdfa_bench.sh [BUILD_DIR] [PAGES] [RUNS]
# Small run for the test suite: 20 1
set -euo pipefail
build=${1:-build/host}
pages=${2:-1000}
runs=${3:-11}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/require.sh"
require_built pdfa_bench "$build" cli/velmopdf:velmopdf bench/bench_make_text_pages:bench_make_text_pages
require_tools pdfa_bench python3:python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/emf"
"$build/bench/bench_make_text_pages" "$pages" "$work/emf" >/dev/null
for level in 0 1 2 3; do
  VELMOPDF_HOME=$work/home$level "$build/cli/velmopdf" settings set pdfaConformance=$level existingFileAction=1 \
    openAfterCreate=0 >/dev/null
done

PYTHONPATH="$(dirname "$0")" python3 - "$build/cli/velmopdf" "$work" "$pages" "$runs" <<'PY'
import os, statistics, sys
from processor_time import processor_time
velmopdf, work, pages, runs = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
files = [f"{work}/emf/page-{k}.emf" for k in range(1, pages + 1)]
names = {0: "plain PDF", 1: "PDF/A-1b", 2: "PDF/A-2b", 3: "PDF/A-3b"}
def cpu(level):
    env = dict(os.environ, VELMOPDF_HOME=f"{work}/home{level}")
    command = [velmopdf, "print", *files, "-o", f"{work}/level{level}.pdf", "--paper", "A4"]
    return processor_time(command, f"pdfa_bench: printing at level {level} failed", env=env, quiet=True)
times = {level: [] for level in names}
for _ in range(runs):
    for level in names:
        times[level].append(cpu(level))
plain = times[0]
plain_size = os.path.getsize(f"{work}/level0.pdf")
print(f"{pages} pages, {runs} runs of each in turn; processor time per page, median (min to max)")
for level, t in times.items():
    size = os.path.getsize(f"{work}/level{level}.pdf")
    line = f"{names[level]:9} {statistics.median(t) * 1000 / pages:.4f} ms ({min(t) * 1000 / pages:.4f} to " \
           f"{max(t) * 1000 / pages:.4f})"
    if level:
        ratios = [a / b for a, b in zip(t, plain) if b > 0]
        line += f", x{statistics.median(ratios):.3f} of plain PDF (median of the pairs)"
    print(line + f", file {size} bytes ({size - plain_size:+d})")
PY
