#!/usr/bin/env bash
# velmopdf image on a 6000 x 4000 photograph in the formats it reads a row at
# a time, against img2pdf and ImageMagick on the same files, and on crafted
# files that claim far more than they hold.
#
# The PNG is kept lossless by velmopdf and img2pdf; ImageMagick is asked for
# the same work (its PDF writer is refused by Debian's security policy, so a
# Deflate TIFF stands in). With --jpeg-quality 80 velmopdf codes the PNG
# again, as ImageMagick does when asked for JPEG at quality 80. The JPEG is
# copied by velmopdf and img2pdf; ImageMagick decodes and codes it again.
# TIFF (Deflate strips) and BMP show the peak memory of rows; the wrapping
# of ImageMagick's output (img2pdf, a fraction of its time) is left out.
# The tools run in rounds, one after another (paired: the shared machine's
# load falls on all alike); each figure is the least processor time (user
# and system) of the rounds and the largest peak resident memory.
# Goals: the PNG at least 3 times as fast as ImageMagick, the JPEG at least
# 10 times as fast as ImageMagick and no slower than img2pdf, velmopdf's peak
# memory below a quarter of the raw image for every format, and every crafted
# file refused or converted within 64 MiB. CRAFTED small makes the two
# crafted files that are converted claim 1000 pixels square, not 19,200 and
# 65,500 (which take seconds).
#   image_files_bench.sh [BUILD_DIR] [WIDTH HEIGHT] [ROUNDS] [CRAFTED]
# Small run for the test suite: 600 400 1 small
set -euo pipefail
build=${1:-build/host}
width=${2:-6000}
height=${3:-4000}
rounds=${4:-3}
crafted_size=${5:-full}
source "$(dirname "$0")/require.sh"
require_built image_files_bench "$build" cli/velmopdf:velmopdf bench/bench_make_photo:bench_make_photo
require_tools image_files_bench /usr/bin/time:time convert:imagemagick img2pdf:img2pdf python3:python3 qpdf:qpdf \
  pdfinfo:poppler-utils
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_make_photo" "$work/photo.emf" "$work/photo.ppm" "$width" "$height"
convert "$work/photo.ppm" -units PixelsPerInch -density 300 "$work/photo.png"
convert "$work/photo.ppm" -units PixelsPerInch -density 300 -quality 92 "$work/photo.jpg"
convert "$work/photo.ppm" -units PixelsPerInch -density 300 -compress zip -define tiff:rows-per-strip=16 "$work/photo.tif"
convert "$work/photo.ppm" -units PixelsPerInch -density 300 BMP3:"$work/photo.bmp"
rm "$work/photo.emf" "$work/photo.ppm"

declare -A cpu peak
run() {  # key, command...: one timed run, kept when it is the least time; status 1 (a refusal) is a result
  local key=$1 status=0
  shift
  /usr/bin/time -f "%U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || status=$?
  if [ "$status" -ne 0 ] && ! { [ "$status" -eq 1 ] && [[ $key == crafted.* ]]; }; then
    echo "image_files_bench: $key failed: $(cat "$work/err")" >&2
    exit 1
  fi
  read -r user system kb < <(tail -1 "$work/time")
  local s
  s=$(awk "BEGIN { print $user + $system }")
  if [ -z "${cpu[$key]:-}" ] || awk "BEGIN { exit !($s < ${cpu[$key]}) }"; then cpu[$key]=$s; fi
  peak[$key]=$(( kb > ${peak[$key]:-0} ? kb : ${peak[$key]:-0} ))
}
v=$build/cli/velmopdf
for _ in $(seq "$rounds"); do
  run velmopdf.png "$v" image "$work/photo.png" -o "$work/velmopdf.png.pdf"
  run img2pdf.png img2pdf -o "$work/img2pdf.png.pdf" "$work/photo.png"
  run magick.png convert "$work/photo.png" -compress zip "$work/magick.png.tif"
  run velmopdf.png80 "$v" image --jpeg-quality 80 "$work/photo.png" -o "$work/velmopdf.png80.pdf"
  run magick.png80 convert "$work/photo.png" -quality 80 "$work/magick.png80.jpg"
  run velmopdf.jpg "$v" image "$work/photo.jpg" -o "$work/velmopdf.jpg.pdf"
  run img2pdf.jpg img2pdf -o "$work/img2pdf.jpg.pdf" "$work/photo.jpg"
  run magick.jpg convert "$work/photo.jpg" -quality 80 "$work/magick.jpg.jpg"
  run velmopdf.tif "$v" image "$work/photo.tif" -o "$work/velmopdf.tif.pdf"
  run velmopdf.bmp "$v" image "$work/photo.bmp" -o "$work/velmopdf.bmp.pdf"
done
for f in png jpg tif bmp; do qpdf --check "$work/velmopdf.$f.pdf" >/dev/null; done

raw_kb=$((width * height * 3 / 1024))
size() { echo $(($(stat -c %s "$1") / 1024)); }
echo "photograph ${width} x ${height}, raw $((raw_kb / 1024)) MiB; PNG $(size "$work/photo.png") KiB," \
  "JPEG (quality 92) $(size "$work/photo.jpg") KiB; best of $rounds rounds"
printf '%-26s %10s %12s %10s %12s\n' run cpu_s peak_MiB peak/raw output_KiB
row() {  # key, output file
  printf '%-26s %10.2f %12.1f %9.1f%% %12d\n' "$1" "${cpu[$1]}" "$(awk "BEGIN { print ${peak[$1]} / 1024 }")" \
    "$(awk "BEGIN { print 100 * ${peak[$1]} / $raw_kb }")" "$(size "$2")"
}
row velmopdf.png "$work/velmopdf.png.pdf"
row img2pdf.png "$work/img2pdf.png.pdf"
row magick.png "$work/magick.png.tif"
row velmopdf.png80 "$work/velmopdf.png80.pdf"
row magick.png80 "$work/magick.png80.jpg"
row velmopdf.jpg "$work/velmopdf.jpg.pdf"
row img2pdf.jpg "$work/img2pdf.jpg.pdf"
row magick.jpg "$work/magick.jpg.jpg"
row velmopdf.tif "$work/velmopdf.tif.pdf"
row velmopdf.bmp "$work/velmopdf.bmp.pdf"
ratio() { awk "BEGIN { b = ${cpu[$2]}; printf \"%.1f\", ${cpu[$1]} / (b > 0.005 ? b : 0.005) }"; }
echo "png kept lossless: velmopdf is $(ratio magick.png velmopdf.png) times as fast as ImageMagick (goal: 3)," \
  "$(ratio img2pdf.png velmopdf.png) times as fast as img2pdf; output $(size "$work/velmopdf.png.pdf") KiB, img2pdf's $(size "$work/img2pdf.png.pdf") KiB"
echo "png coded again at quality 80: velmopdf is $(ratio magick.png80 velmopdf.png80) times as fast as ImageMagick"
echo "jpg copied: velmopdf is $(ratio magick.jpg velmopdf.jpg) times as fast as ImageMagick (goal: 10)," \
  "$(ratio img2pdf.jpg velmopdf.jpg) times as fast as img2pdf (goal: 1); output $(size "$work/velmopdf.jpg.pdf") KiB, img2pdf's $(size "$work/img2pdf.jpg.pdf") KiB"
for f in png jpg tif bmp; do
  awk "BEGIN { printf \"$f: velmopdf peak %.1f%% of the raw image (goal: below 25%%)\n\", 100 * ${peak[velmopdf.$f]} / $raw_kb }"
done

# Crafted files: each claims a picture of gigabytes in a few kilobytes.
python3 - "$work" "$crafted_size" <<'EOF'
import os, struct, subprocess, sys, zlib
work, small = sys.argv[1], sys.argv[2] == "small"
def path(name): return os.path.join(work, name)
subprocess.run(["convert", "-size", "64x64", "gradient:red-blue", "-interlace", "JPEG", "-units", "PixelsPerInch",
                "-density", "400", path("progressive.jpg")], check=True)
jpeg = bytearray(open(path("progressive.jpg"), "rb").read())
at = 2
while at + 9 < len(jpeg):
    if 0xC0 <= jpeg[at + 1] <= 0xC2:
        jpeg[at + 5:at + 9] = struct.pack(">HH", 65500, 65500)
        break
    at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3])
open(path("claims.jpg"), "wb").write(jpeg)
progressive = bytes(open(path("progressive.jpg"), "rb").read())
last, end = progressive.rfind(b"\xff\xda"), progressive.rfind(b"\xff\xd9")
open(path("scans.jpg"), "wb").write(progressive[:end] + progressive[last:end] * 20000 + progressive[end:])

def tiff(entries, extra):
    head = b"II*\0" + struct.pack("<I", 8)
    values = 8 + 2 + 12 * len(entries) + 4
    body = struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        body += struct.pack("<HHII", tag, kind, 1, value(values) if callable(value) else value)
    return head + body + b"\0\0\0\0" + extra
resolution = struct.pack("<II", 400, 1)
open(path("tiles.tif"), "wb").write(tiff(
    [(256, 4, 65000), (257, 4, 65000), (258, 3, 8), (259, 3, 1), (262, 3, 1), (277, 3, 1),
     (282, 5, lambda v: v), (283, 5, lambda v: v), (322, 4, 65024), (323, 4, 65024),
     (324, 4, lambda v: v + 8), (325, 4, 8)], resolution + bytes(8)))
side = 1024 if small else 19200
packer = zlib.compressobj(9)
row = bytes(range(256)) * (side // 256)
strip = b"".join(packer.compress(row) for _ in range(side)) + packer.flush()
open(path("strip.tif"), "wb").write(tiff(
    [(256, 4, side), (257, 4, side), (258, 3, 8), (259, 3, 8), (262, 3, 1), (273, 4, lambda v: v + 8),
     (277, 3, 1), (278, 4, side), (279, 4, len(strip)), (282, 5, lambda v: v), (283, 5, lambda v: v)],
    resolution + strip))
side = 1000 if small else 65500
bmp = struct.pack("<IiiHHIIiiII", 40, side, side, 1, 8, 1, 0, 15748, 15748, 256, 0)
bmp += b"".join(bytes((k, k, k, 0)) for k in range(256)) + b"\0\x01"
open(path("runs.bmp"), "wb").write(b"BM" + struct.pack("<IHHI", 14 + len(bmp), 0, 0, 14 + 40 + 1024) + bmp)
subprocess.run(["convert", "-size", "16x16", "gradient:", "-define", "webp:lossless=true", path("sparse.webp")],
               check=True)
os.truncate(path("sparse.webp"), 6 << 30)
EOF
echo "crafted files (velmopdf image; --jpeg-quality 80 where the JPEG is decoded):"
printf '%-44s %8s %10s %10s  %s\n' file size_KiB cpu_s peak_MiB result
crafted() {  # name, file, options...
  local name=$1 file=$2
  shift 2
  cpu[crafted.$name]=""
  peak[crafted.$name]=0
  run "crafted.$name" "$v" image "$@" "$file" -o "$work/crafted.pdf"
  local result
  result=$(sed 's/.*: //' "$work/err" | tail -1)
  [ -z "$result" ] && result="converted, page $(pdfinfo "$work/crafted.pdf" 2>/dev/null | sed -n 's/Page size: *//p')"
  rm -f "$work/crafted.pdf"
  printf '%-44s %8d %10.2f %10.1f  %s\n' "$name" "$(($(stat -c %s "$file") / 1024))" "${cpu[crafted.$name]}" \
    "$(awk "BEGIN { print ${peak[crafted.$name]} / 1024 }")" "$result"
}
crafted "JPEG claiming 65500 x 65500, copied" "$work/claims.jpg"
crafted "JPEG claiming 65500 x 65500, decoded" "$work/claims.jpg" --jpeg-quality 80
crafted "progressive JPEG of 20,000 scans" "$work/scans.jpg"
crafted "TIFF of one 65,024-pixel tile" "$work/tiles.tif"
crafted "TIFF of one strip, $( [ "$crafted_size" = small ] && echo 1,024 || echo 19,200) pixels square" "$work/strip.tif"
crafted "run-length BMP claiming $( [ "$crafted_size" = small ] && echo 1000 x 1000 || echo 65500 x 65500)" "$work/runs.bmp"
crafted "WebP header on a sparse file of 6 GB" "$work/sparse.webp"
