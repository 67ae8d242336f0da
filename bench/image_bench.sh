#!/usr/bin/env bash
# The engine writing one 24-bit image, against the bare codec on the same
# pixels: zlib deflate at the same level, libjpeg at quality 75, OpenJPEG at
# the same compression ratio. Reports median wall time and peak memory of each,
# their ratios, the engine's peak memory at twice the height (it should not
# grow), the size and PSNR of JPEG 2000 in the engine's tiles against the
# whole image as one tile at three qualities, and a file of 500 pages
# drawing one image.
#
#   bash bench/image_bench.sh [BUILD_DIR] [WIDTH] [HEIGHT] [RUNS]
# Small run for the test suite: 400 300 1
set -euo pipefail
build=${1:-build/host}
width=${2:-4000}
height=${3:-3000}
runs=${4:-3}
tool=$build/bench/bench_image
source "$(dirname "$0")/require.sh"
require_built image_bench "$build" bench/bench_image:bench_image bench/bench_jpx_tiles:bench_jpx_tiles
require_tools image_bench /usr/bin/time:time
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

echo "image ${width}x${height}, 24 bits, $runs runs each (medians)"
printf '%-6s %10s %10s %8s %12s %12s %8s %14s\n' filter engine_s bare_s ratio engine_MB bare_MB ratio engine_MB_2xH
for filter in flate jpeg jpx; do
  : >"$work/es"; : >"$work/em"; : >"$work/bs"; : >"$work/bm"
  for _ in $(seq "$runs"); do
    timed image_bench "%e %M" "$tool" engine "$filter" "$width" "$height" "$work/e.pdf"
    read -r s m <<<"$TIMED"
    echo "$s" >>"$work/es"; echo "$m" >>"$work/em"
    timed image_bench "%e %M" "$tool" bare "$filter" "$width" "$height" "$work/b.bin"
    read -r s m <<<"$TIMED"
    echo "$s" >>"$work/bs"; echo "$m" >>"$work/bm"
  done
  timed image_bench "%e %M" "$tool" engine "$filter" "$width" $((2 * height)) "$work/tall.pdf"
  read -r _ tall <<<"$TIMED"
  es=$(median <"$work/es"); bs=$(median <"$work/bs"); em=$(median <"$work/em"); bm=$(median <"$work/bm")
  awk -v f="$filter" -v es="$es" -v bs="$bs" -v em="$em" -v bm="$bm" -v tall="$tall" 'BEGIN {
    printf "%-6s %10.2f %10.2f %8.2f %12.1f %12.1f %8.2f %14.1f\n", f, es, bs, (bs > 0 ? es / bs : 0),
           em / 1024, bm / 1024, (bm > 0 ? em / bm : 0), tall / 1024 }'
done

"$build/bench/bench_jpx_tiles" "$width" "$height" 20 50 80

"$tool" engine jpeg 400 300 "$work/pages.pdf" 500
images=$(grep -ac '/Subtype/Image' "$work/pages.pdf" || true)
echo "500 pages drawing one 400x300 image: $images image object(s), file $(stat -c %s "$work/pages.pdf") bytes"
