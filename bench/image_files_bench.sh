#!/usr/bin/env bash
# velmopdf image on a 6000 x 4000 photograph, as a PNG file and as a JPEG
# file, against img2pdf and ImageMagick on the same files. ImageMagick is
# asked for JPEG at quality 80 where it re-codes, as velmopdf does; Debian's
# security policy refuses it PDF, so it writes the JPEG and the wrapping
# (img2pdf, a fraction of its time) is left out of its figures. img2pdf
# recompresses the PNG losslessly and copies the JPEG as it is.
# The tools run in rounds, one after another (paired: the shared machine's
# load falls on all alike); each figure is the least processor time (user
# and system) of the rounds and the largest peak resident memory.
# Goals: velmopdf at least 3 times as fast as ImageMagick, its peak memory
# below a quarter of the raw image.
#   image_files_bench.sh [BUILD_DIR] [WIDTH HEIGHT] [ROUNDS]
# Small run for the test suite: 600 400 1
set -euo pipefail
build=${1:-build/host}
width=${2:-6000}
height=${3:-4000}
rounds=${4:-3}
source "$(dirname "$0")/require.sh"
require_built image_files_bench "$build" cli/velmopdf:velmopdf bench/bench_make_photo:bench_make_photo
require_tools image_files_bench /usr/bin/time:time convert:imagemagick img2pdf:img2pdf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_make_photo" "$work/photo.emf" "$work/photo.ppm" "$width" "$height"
convert "$work/photo.ppm" -units PixelsPerInch -density 300 "$work/photo.png"
convert "$work/photo.ppm" -units PixelsPerInch -density 300 -quality 92 "$work/photo.jpg"
rm "$work/photo.emf" "$work/photo.ppm"

declare -A cpu peak
run() {  # key, command...: one timed run, kept when it is the least time
  local key=$1
  shift
  /usr/bin/time -f "%U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
    echo "image_files_bench: $key failed: $(cat "$work/err")" >&2
    exit 1
  }
  read -r user system kb <"$work/time"
  local s
  s=$(python3 -c "print($user + $system)")
  if [ -z "${cpu[$key]:-}" ] || python3 -c "import sys; sys.exit(not $s < ${cpu[$key]})"; then cpu[$key]=$s; fi
  peak[$key]=$(( kb > ${peak[$key]:-0} ? kb : ${peak[$key]:-0} ))
}
for _ in $(seq "$rounds"); do
  for f in png jpg; do
    run "velmopdf.$f" "$build/cli/velmopdf" image "$work/photo.$f" -o "$work/velmopdf.$f.pdf"
    run "img2pdf.$f" img2pdf -o "$work/img2pdf.$f.pdf" "$work/photo.$f"
    run "magick.$f" convert "$work/photo.$f" -quality 80 "$work/magick.$f.jpg"
  done
done
for f in png jpg; do img2pdf -o "$work/magick.$f.pdf" "$work/magick.$f.jpg"; done
qpdf --check "$work/velmopdf.png.pdf" >/dev/null && qpdf --check "$work/velmopdf.jpg.pdf" >/dev/null

raw_kb=$((width * height * 3 / 1024))
echo "photograph ${width} x ${height}, raw $((raw_kb / 1024)) MiB; PNG $(($(stat -c %s "$work/photo.png") / 1024)) KiB," \
  "JPEG (quality 92) $(($(stat -c %s "$work/photo.jpg") / 1024)) KiB; best of $rounds rounds"
printf '%-6s %-10s %10s %12s %10s %12s\n' input tool cpu_s peak_MiB peak/raw output_KiB
for f in png jpg; do
  for tool in velmopdf img2pdf magick; do
    printf '%-6s %-10s %10.2f %12.1f %9.1f%% %12d\n' "$f" "$tool" "${cpu[$tool.$f]}" \
      "$(python3 -c "print(${peak[$tool.$f]} / 1024)")" "$(python3 -c "print(100 * ${peak[$tool.$f]} / $raw_kb)")" \
      $(($(stat -c %s "$work/$tool.$f.pdf") / 1024))
  done
  python3 -c "
ours, magick = ${cpu[velmopdf.$f]}, ${cpu[magick.$f]}
times = '%.1f' % (magick / ours) if ours > 0 else 'n/a (under 10 ms)'
print('$f: velmopdf is %s times as fast as ImageMagick (goal: 3), its peak %.1f%% of the raw image (goal: below 25%%)'
      % (times, 100 * ${peak[velmopdf.$f]} / $raw_kb))"
done
