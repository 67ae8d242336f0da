#!/bin/bash
# A 4000 x 3000 photograph drawn at 8 x 6 inches: velmopdf print (one
# StretchDIBits record, the default settings: JPEG, downsampled to 300 ppi
# above 450) against img2pdf and ImageMagick on the same pixels. Reports processor time and peak memory of each, and the raw image's
# size (goal: velmopdf at least 3 times as fast as ImageMagick, its peak
# memory below the raw image).
#   photo_bench.sh BUILD_DIR [WIDTH HEIGHT]
set -euo pipefail
build=$1
width=${2:-4000}
height=${3:-3000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VELMOPDF_HOME=$work/home
"$build/bench/bench_make_photo" "$work/photo.emf" "$work/photo.ppm" "$width" "$height"
convert=$(command -v convert-im6.q16 || command -v convert)

# Processor time (user and system), as the machines we measure on are shared.
measure() {  # label, command...: prints the label, processor seconds and peak kilobytes
  local label=$1
  shift
  /usr/bin/time -f "%U %S %M" -o "$work/time" "$@" >/dev/null 2>&1
  read -r user system kb <"$work/time"
  echo "$label $(python3 -c "print($user + $system)") $kb"
}

read -r _ ours ours_kb < <(measure velmopdf "$build/cli/velmopdf" print "$work/photo.emf" -o "$work/ours.pdf")
# img2pdf takes JPEG files as they are: the PPM is coded at full size by
# ImageMagick first (timed apart), then wrapped.
read -r _ tojpeg tojpeg_kb < <(measure jpeg "$convert" "$work/photo.ppm" -quality 75 "$work/photo.jpg")
read -r _ img2pdf img2pdf_kb < <(measure img2pdf img2pdf --imgsize 500dpi -o "$work/img2pdf.pdf" "$work/photo.jpg")
# ImageMagick resized to 300 ppi and coded as JPEG, as velmopdf writes it.
# Debian's ImageMagick may not write PDF (its security policy): the JPEG it
# writes is wrapped by img2pdf, whose share is timed above and is small.
read -r _ magick magick_kb < <(measure magick "$convert" "$work/photo.ppm" -resize 2400x1800 -quality 75 \
  "$work/small.jpg")
img2pdf --imgsize 300dpi -o "$work/magick.pdf" "$work/small.jpg"
qpdf --check "$work/ours.pdf" >/dev/null
echo "pdfimages -list of velmopdf's file:"
pdfimages -list "$work/ours.pdf" | tail -n +3
python3 - "$width" "$height" "$ours" "$ours_kb" "$tojpeg" "$tojpeg_kb" "$img2pdf" "$img2pdf_kb" "$magick" "$magick_kb" \
  "$(stat -c %s "$work/ours.pdf")" "$(stat -c %s "$work/magick.pdf")" "$(stat -c %s "$work/img2pdf.pdf")" <<'PY'
import sys
w, h = int(sys.argv[1]), int(sys.argv[2])
ours, ours_kb, tojpeg, tojpeg_kb, img2pdf, img2pdf_kb, magick, magick_kb = (float(v) for v in sys.argv[3:11])
ours_size, magick_size, img2pdf_size = (int(v) for v in sys.argv[11:14])
raw = w * h * 3 / 2**20
print(f"raw image: {w} x {h}, {raw:.1f} MiB")
print(f"velmopdf print:       {ours:.2f} s, peak {ours_kb / 1024:.0f} MiB, {ours_size // 1024} KiB (downsampled to 300 ppi, JPEG)")
print(f"ImageMagick:          {magick:.2f} s, peak {magick_kb / 1024:.0f} MiB, {magick_size // 1024} KiB (resized to 300 ppi, JPEG)")
print(f"img2pdf (+ the JPEG): {img2pdf:.2f} s + {tojpeg:.2f} s, peak {img2pdf_kb / 1024:.0f} / {tojpeg_kb / 1024:.0f} MiB, "
      f"{img2pdf_size // 1024} KiB (full size)")
print(f"velmopdf is {magick / ours:.1f} times as fast as ImageMagick (goal: at least 3); "
      f"peak memory {100 * ours_kb / 1024 / raw:.0f}% of the raw image (goal: below 100%)")
PY
