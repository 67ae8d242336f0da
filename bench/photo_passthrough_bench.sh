#!/bin/bash
# A page of one 12-megapixel photograph (4000 x 3000, a JPEG of quality 90)
# drawn at 300 ppi, printed by velmopdf print two ways: passed through as
# the application hands the JPEG to a printer that takes it (STRETCHDIBITS
# with BI_JPEG: the file is the image's data as it is), and through the
# decoding path of a printer that does not (the same pixels decoded into a
# 24-bit DIB, coded again at the default JPEG quality of 80). Reports each
# one's processor time (the least of three runs), peak memory and file size,
# and whether the passed-through image is the photograph byte for byte.
#   photo_passthrough_bench.sh [BUILD_DIR] [WIDTH HEIGHT]
# Small run for the test suite: 400 300
set -euo pipefail
build=${1:-build/host}
width=${2:-4000}
height=${3:-3000}
source "$(dirname "$0")/require.sh"
require_built photo_passthrough_bench "$build" cli/velmopdf:velmopdf bench/bench_make_photo:bench_make_photo
require_tools photo_passthrough_bench /usr/bin/time:time convert:imagemagick pdfimages:poppler-utils \
  qpdf:qpdf python3:python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VELMOPDF_HOME=$work/home
"$build/bench/bench_make_photo" "$work/photo.emf" "$work/photo.ppm" "$width" "$height"
convert=$(command -v convert-im6.q16 || command -v convert)
"$convert" "$work/photo.ppm" -quality 90 "$work/photo.jpg"

# Both pictures fill a frame of the photograph's size at 300 ppi: one
# STRETCHDIBITS of the JPEG's bytes, one of the same pixels as a DIB.
python3 - "$work/photo.jpg" "$work/photo.ppm" "$work/passed.emf" "$work/decoded.emf" "$width" "$height" <<'PY'
import struct, sys
jpeg_path, ppm_path, passed, decoded, w, h = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), int(sys.argv[6])

def picture(path, bmi, bits):
    mm100 = lambda px: round(px / 300 * 2540)
    off = 80
    body = struct.pack('<4i2i2i2i4I2I2i', 0, 0, w - 1, h - 1, 0, 0, 0, 0, w, h, off, len(bmi), off + len(bmi),
                       len(bits), 0, 0xCC0020, w, h) + bmi + bits
    while len(body) % 4:
        body += b'\0'
    record = struct.pack('<II', 81, 8 + len(body)) + body
    # The reference device: 300 pixels an inch on the frame.
    records = (struct.pack('<III', 17, 12, 1)  # SETMAPMODE MM_TEXT
               + record)
    eof = struct.pack('<IIIII', 14, 20, 0, 16, 20)
    size = 88 + len(records) + len(eof)
    mmw, mmh = round(w / 300 * 25.4), round(h / 300 * 25.4)
    header = struct.pack('<II4i4iIIIIHHIII2i2i', 1, 88, 0, 0, w - 1, h - 1, 0, 0, mm100(w), mm100(h), 0x464D4520,
                         0x10000, size, 3, 0, 0, 0, 0, 0, w, h, mmw, mmh)
    open(path, 'wb').write(header + records + eof)

jpeg = open(jpeg_path, 'rb').read()
picture(passed, struct.pack('<IiiHHIIiiII', 40, w, -h, 1, 0, 4, len(jpeg), 0, 0, 0, 0), jpeg)
# The PPM's rows (red, green, blue; top first) as a top-down DIB of blue, green, red.
ppm = open(ppm_path, 'rb').read()
data = ppm[ppm.index(b'255\n') + 4:]
stride = (w * 3 + 3) // 4 * 4
rows = bytearray(stride * h)
for y in range(h):
    row = bytearray(data[y * w * 3:(y + 1) * w * 3])
    row[0::3], row[2::3] = row[2::3], row[0::3]
    rows[y * stride:y * stride + w * 3] = row
picture(decoded, struct.pack('<IiiHHIIiiII', 40, w, -h, 1, 24, 0, len(rows), 0, 0, 0, 0), bytes(rows))
PY

# Each run replaces the last one's file.
least_of_three "photo_passthrough_bench (passed)" "$build/cli/velmopdf" print "$work/passed.emf" \
  -o "$work/passed.pdf" --no-open --if-exists overwrite
passed=$seconds passed_kb=$kilobytes
least_of_three "photo_passthrough_bench (decoded)" "$build/cli/velmopdf" print "$work/decoded.emf" \
  -o "$work/decoded.pdf" --no-open --if-exists overwrite
decoded=$seconds decoded_kb=$kilobytes
qpdf --check "$work/passed.pdf" >/dev/null
qpdf --check "$work/decoded.pdf" >/dev/null
pdfimages -j "$work/passed.pdf" "$work/passed"
same=$(cmp -s "$work/passed-000.jpg" "$work/photo.jpg" && echo "the photograph byte for byte" || echo "NOT the photograph")
echo "pdfimages -list, passed through:"
pdfimages -list "$work/passed.pdf" | tail -n +3
echo "pdfimages -list, decoded:"
pdfimages -list "$work/decoded.pdf" | tail -n +3
python3 - "$width" "$height" "$passed" "$passed_kb" "$decoded" "$decoded_kb" "$(stat -c %s "$work/passed.pdf")" \
  "$(stat -c %s "$work/decoded.pdf")" "$(stat -c %s "$work/photo.jpg")" "$same" <<'PY'
import sys
a = sys.argv[1:]
w, h = int(a[0]), int(a[1])
passed, passed_kb, decoded, decoded_kb = (float(v) for v in a[2:6])
passed_size, decoded_size, jpeg_size = (int(v) for v in a[6:9])
print(f"photograph: {w} x {h} ({w * h / 1e6:.1f} megapixels), JPEG of {jpeg_size // 1024} KiB")
print(f"passed through: {passed:.2f} s, peak {passed_kb / 1024:.1f} MiB, {passed_size // 1024} KiB PDF; "
      f"its image is {a[9]}")
print(f"decoding path:  {decoded:.2f} s, peak {decoded_kb / 1024:.1f} MiB, {decoded_size // 1024} KiB PDF "
      f"(coded again at quality 80)")
if decoded > 0:
    print(f"the passthrough takes {100 * passed / decoded:.0f}% of the decoding path's time")
PY
