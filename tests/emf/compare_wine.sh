#!/bin/bash
# Prints EMF files with `velmopdf print` and compares the pdftoppm raster at
# 100 dpi with Wine's PlayEnhMetaFile of the same file onto a white bitmap of
# its frame at 100 dpi (producer/make_emf.cpp --render, under wine64; WINE64
# names another Wine, /usr/lib/wine/wine with a 32-bit build of the
# producer). Wine decodes no JPEG or PNG bits of DIB records, so it plays a
# twin with those decoded (decode_coded.py). Prints, per file, the share of
# pixels that agree (each channel within 20%).
#   compare_wine.sh VELMOPDF MAKE_EMF.EXE FILE.emf...
set -euo pipefail
velmopdf=$1
producer=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VELMOPDF_HOME=$work/home WINEDEBUG=-all
wine=${WINE64:-/usr/lib/wine/wine64}
for emf in "$@"; do
  name=$(basename "$emf" .emf)
  /usr/bin/python3 "$(dirname "$0")/decode_coded.py" "$emf" "$work/$name.emf"
  "$velmopdf" print "$emf" -o "$work/$name.pdf" 2>/dev/null
  pdftoppm -r 100 -png -singlefile "$work/$name.pdf" "$work/$name.ours"
  "$wine" "$producer" --render "$(winepath -w "$work/$name.emf" 2>/dev/null || echo "Z:$work/$name.emf" | tr / '\\')" \
    "Z:$(echo "$work/$name.wine.bmp" | tr / '\\')" >/dev/null 2>&1
  # Both cut to the size they share (they may differ by a pixel of rounding).
  read -r w h < <(identify -format '%w %h\n' "$work/$name.ours.png" "$work/$name.wine.bmp" |
    awk 'NR==1{w=$1;h=$2} NR==2{if($1<w)w=$1; if($2<h)h=$2} END{print w, h}')
  convert "$work/$name.ours.png" -crop "${w}x${h}+0+0" +repage -alpha off "$work/$name.a.png"
  convert "$work/$name.wine.bmp" -crop "${w}x${h}+0+0" +repage -alpha off "$work/$name.b.png"
  differ=$(compare -metric AE -fuzz 20% "$work/$name.a.png" "$work/$name.b.png" "$work/$name.diff.png" 2>&1 || true)
  [ -n "${KEEP_DIR:-}" ] && cp "$work/$name".{a,b,diff}.png "$KEEP_DIR/"
  python3 -c "import sys; d=float(sys.argv[1]); n=int(sys.argv[2])*int(sys.argv[3]); print(f'{sys.argv[4]}: {100*(1-d/n):.1f}% of {n} pixels agree with Wine')" "$differ" "$w" "$h" "$name"
done
