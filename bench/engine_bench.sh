#!/usr/bin/env bash
# The engine against its deflate floor: PAGES pages of path operators written
# through the engine's exports, against the same content bytes deflated alone
# at the same level. Both run RUNS times in turn; the median processor times
# (user and system: the machines are shared) and their ratio are reported.
#
#   bash bench/engine_bench.sh [BUILD_DIR] [PAGES] [RUNS]
# Small run for the test suite: 200 1
set -euo pipefail
build=${1:-build/host}
pages=${2:-20000}
runs=${3:-7}
make_pages=$build/bench/bench_make_pages
floor=$build/bench/bench_deflate_floor
here=$(cd "$(dirname "$0")" && pwd)
source "$here/require.sh"
require_built engine_bench "$build" bench/bench_make_pages:bench_make_pages bench/bench_deflate_floor:bench_deflate_floor
require_tools engine_bench /usr/bin/time:time python3:python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$make_pages" "$work/engine.pdf" "$pages"
python3 "$here/page_contents.py" "$work/engine.pdf" "$work/content.bin"

seconds() { /usr/bin/time -f "%U %S" -o "$work/t" "$@" >/dev/null && awk '{ print $1 + $2 }' "$work/t"; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
: >"$work/engine"; : >"$work/floor"
for _ in $(seq "$runs"); do
  seconds "$make_pages" "$work/engine.pdf" "$pages" >>"$work/engine"
  seconds "$floor" "$work/content.bin" "$work/floor.bin" >>"$work/floor"
done
e=$(median <"$work/engine"); f=$(median <"$work/floor")
echo "pages $pages, content $(stat -c %s "$work/content.bin") bytes, file $(stat -c %s "$work/engine.pdf") bytes"
echo "engine ${e}s, deflate floor ${f}s (medians of $runs), ratio $(awk -v e="$e" -v f="$f" 'BEGIN { printf "%.2f", (f > 0 ? e / f : 0) }')"
