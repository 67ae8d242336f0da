#!/bin/bash
# A 4000 x 3000 photograph drawn at 8 x 6 inches: velmopdf print (one
# StretchDIBits record, the default settings: downsampled by the bicubic
# method to 300 ppi above 450, JPEG at quality 80) against ImageMagick asked
# for the same result from the same pixels (2400 x 1800, JPEG at quality 80),
# and img2pdf. Reports processor time and peak memory of each, the raw
# image's size, and how close each downsampled picture is to the exact area
# average of the source (PSNR), so that the outputs can be compared.
# Each tool runs three times: its least processor time and largest peak count.
# Goals: velmopdf at least 3 times as fast as ImageMagick's default resize,
# its peak memory below the raw image.
#   photo_bench.sh [BUILD_DIR] [WIDTH HEIGHT]
# Small run for the test suite: 400 300
set -euo pipefail
build=${1:-build/host}
width=${2:-4000}
height=${3:-3000}
source "$(dirname "$0")/require.sh"
require_built photo_bench "$build" cli/velmopdf:velmopdf bench/bench_make_photo:bench_make_photo
require_tools photo_bench /usr/bin/time:time convert:imagemagick compare:imagemagick img2pdf:img2pdf qpdf:qpdf \
  pdfimages:poppler-utils python3:python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VELMOPDF_HOME=$work/home
"$build/bench/bench_make_photo" "$work/photo.emf" "$work/photo.ppm" "$width" "$height"
convert=$(command -v convert-im6.q16 || command -v convert)

# Processor time (user and system), as the machines we measure on are shared:
# the least of three runs, with the largest peak of them.
measure() {  # label, command...: sets $seconds and $kilobytes
  least_of_three "photo_bench ($1)" "${@:2}"
}

# Each run replaces the last one's file.
measure velmopdf "$build/cli/velmopdf" print "$work/photo.emf" -o "$work/ours.pdf" --if-exists overwrite --no-open
ours=$seconds ours_kb=$kilobytes
tw=$((width * 3 / 5)) th=$((height * 3 / 5))  # 300 ppi of the 500 the page gives the pixels
# img2pdf takes JPEG files as they are: the PPM is coded at full size by
# ImageMagick first (timed apart), then wrapped.
measure jpeg "$convert" "$work/photo.ppm" -quality 80 "$work/photo.jpg"
tojpeg=$seconds tojpeg_kb=$kilobytes
measure img2pdf img2pdf --imgsize 500dpi -o "$work/img2pdf.pdf" "$work/photo.jpg"
img2pdf=$seconds img2pdf_kb=$kilobytes
# ImageMagick resized to 300 ppi and coded as JPEG at velmopdf's quality:
# with its default filter for reductions (Lanczos), and with the triangle
# filter, nearer in cost to velmopdf's blend of a bilinear interpolation and
# the area average. It writes a JPEG file, not a PDF (Debian's security
# policy may refuse PDF): wrapping it is left out of its time.
measure magick "$convert" "$work/photo.ppm" -resize "${tw}x${th}!" -quality 80 "$work/small.jpg"
magick=$seconds magick_kb=$kilobytes
measure triangle "$convert" "$work/photo.ppm" -filter Triangle -resize "${tw}x${th}!" -quality 80 "$work/triangle.jpg"
triangle=$seconds triangle_kb=$kilobytes
img2pdf --imgsize 300dpi -o "$work/magick.pdf" "$work/small.jpg"
# How close each result is to the exact area average of the source pixels.
"$convert" "$work/photo.ppm" -filter Box -resize "${tw}x${th}!" "$work/reference.ppm"
pdfimages -j "$work/ours.pdf" "$work/ours"
psnr() { compare -metric PSNR "$1" "$work/reference.ppm" null: 2>&1 | cut -d' ' -f1 || true; }
ours_psnr=$(psnr "$work/ours-000.jpg") magick_psnr=$(psnr "$work/small.jpg") triangle_psnr=$(psnr "$work/triangle.jpg")
qpdf --check "$work/ours.pdf" >/dev/null
echo "pdfimages -list of velmopdf's file:"
pdfimages -list "$work/ours.pdf" | tail -n +3
python3 - "$width" "$height" "$ours" "$ours_kb" "$tojpeg" "$tojpeg_kb" "$img2pdf" "$img2pdf_kb" "$magick" "$magick_kb" \
  "$triangle" "$triangle_kb" "$(stat -c %s "$work/ours.pdf")" "$(stat -c %s "$work/small.jpg")" \
  "$(stat -c %s "$work/triangle.jpg")" "$(stat -c %s "$work/img2pdf.pdf")" "$ours_psnr" "$magick_psnr" \
  "$triangle_psnr" "$tw" "$th" <<'PY'
import sys
a = sys.argv[1:]
w, h = int(a[0]), int(a[1])
ours, ours_kb, tojpeg, tojpeg_kb, img2pdf, img2pdf_kb, magick, magick_kb, triangle, triangle_kb = (float(v) for v in a[2:12])
ours_size, magick_size, triangle_size, img2pdf_size = (int(v) for v in a[12:16])
ours_psnr, magick_psnr, triangle_psnr = a[16:19]
tw, th = a[19], a[20]
raw = w * h * 3 / 2**20
def times(a, b):  # how many times as fast b is as a
    return f"{a / b:.1f}" if b > 0 else "n/a (under 10 ms)"
print(f"raw image: {w} x {h}, {raw:.1f} MiB; every result below but img2pdf's is {tw} x {th}, JPEG at quality 80")
print(f"velmopdf print:          {ours:.2f} s, peak {ours_kb / 1024:.1f} MiB, {ours_size // 1024} KiB PDF, "
      f"PSNR {ours_psnr} dB (bicubic: bilinear and area average)")
print(f"ImageMagick -resize:     {magick:.2f} s, peak {magick_kb / 1024:.0f} MiB, {magick_size // 1024} KiB JPEG, "
      f"PSNR {magick_psnr} dB (Lanczos)")
print(f"ImageMagick, triangle:   {triangle:.2f} s, peak {triangle_kb / 1024:.0f} MiB, {triangle_size // 1024} KiB JPEG, "
      f"PSNR {triangle_psnr} dB")
print(f"img2pdf (+ the JPEG):    {img2pdf:.2f} s + {tojpeg:.2f} s, peak {img2pdf_kb / 1024:.0f} / {tojpeg_kb / 1024:.0f} MiB, "
      f"{img2pdf_size // 1024} KiB (full size)")
print(f"velmopdf is {times(magick, ours)} times as fast as ImageMagick's -resize (goal: at least 3), "
      f"{times(triangle, ours)} times as fast as its triangle filter; "
      f"peak memory {100 * ours_kb / 1024 / raw:.0f}% of the raw image (goal: below 100%)")
PY
