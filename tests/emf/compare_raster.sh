#!/bin/bash
# Prints EMF files with `velmopdf print` and compares the pdftoppm raster at
# 100 dpi with an independent rendering (emf2svg-conv, then rsvg-convert) of
# the same file. emf2svg draws the picture's bounds rather than its frame, so
# our raster is cropped to the bounds first. Prints, per file, the share of
# pixels that agree (each channel within 20%).
#   compare_raster.sh VELMOPDF FILE.emf...
set -euo pipefail
velmopdf=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VELMOPDF_HOME=$work/home
for emf in "$@"; do
  name=$(basename "$emf" .emf)
  "$velmopdf" print "$emf" -o "$work/$name.pdf" --if-exists overwrite --no-open 2>/dev/null
  qpdf --check "$work/$name.pdf" >/dev/null
  pdftoppm -r 100 -png -singlefile "$work/$name.pdf" "$work/$name"
  # The bounds (reference pixels, inclusive) in pixels of the 100 dpi raster.
  read -r x y w h < <(python3 - "$emf" <<'PY'
import struct, sys
b = open(sys.argv[1], 'rb').read()
bl, bt, br, bb, fl, ft, fr, fb = struct.unpack_from('<8i', b, 8)
dx, dy, mx, my = struct.unpack_from('<4i', b, 72)
px, py = dx / mx, dy / my           # reference pixels per millimetre
scale = 100 / 25.4                  # raster pixels per millimetre
x = (bl / px - fl / 100) * scale
y = (bt / py - ft / 100) * scale
w = (br - bl + 1) / px * scale
h = (bb - bt + 1) / py * scale
print(round(x), round(y), max(1, round(w)), max(1, round(h)))
PY
)
  convert "$work/$name.png" -crop "${w}x${h}+${x}+${y}" +repage -background white -flatten "$work/$name.ours.png"
  if ! emf2svg-conv -i "$emf" -o "$work/$name.svg" 2>/dev/null; then
    echo "$name: no independent rendering (emf2svg cannot read the file)"
    continue
  fi
  if ! rsvg-convert -w "$w" -h "$h" -b white "$work/$name.svg" -o "$work/$name.ref.png" 2>/dev/null; then
    echo "$name: no independent rendering (emf2svg wrote an SVG that cannot be read)"
    continue
  fi
  differ=$(compare -metric AE -fuzz 20% "$work/$name.ours.png" "$work/$name.ref.png" null: 2>&1 || true)
  python3 -c "import sys; d=float(sys.argv[1]); n=int(sys.argv[2])*int(sys.argv[3]); print(f'{sys.argv[4]}: {100*(1-d/n):.1f}% of {n} pixels agree')" "$differ" "$w" "$h" "$name"
done
