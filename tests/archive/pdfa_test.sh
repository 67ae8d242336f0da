#!/usr/bin/env bash
# PDF/A files as the printer makes them, checked from outside. For plain PDF
# and for each level (1b, 2b, 3b) one set is written through velmopdf: the
# test page printed by the graphics driver, every EMF file of tests/emf/files,
# an image file converted with the level, a file appended to, and files to
# attach (which levels 1 and 2 leave out, saying so). Then:
#   - Preflight (an outside validator of PDF/A-1b) finds every file of level 1 valid;
#   - our rules (pdfa_rules.py) hold for every file of every level;
#   - qpdf --check passes every file;
#   - every file gives back the text of its plain twin and renders the same
#     pixels in poppler and MuPDF at 100 dpi, apart from the colour
#     conversion of its output intent (same_as_plain.py).
#
#   pdfa_test.sh BUILD_DIR [--sweep]
#
# --sweep writes the sets again for each colour mode (device RGB, converted
# to sRGB, converted to CMYK) and with the document structure compressed and
# JPEG 2000 chosen: about a minute on two cores, the ctest label pdfa-sweep (ctest
# --preset host-pdfa-sweep), which the default run leaves out.
set -uo pipefail
build=$1
sweep=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
emf_files=$here/../emf/files
velmopdf=$build/cli/velmopdf
python=python3
# fontTools (the width check) is a Debian package: the system's Python has it.
[ -x /usr/bin/python3 ] && python=/usr/bin/python3

for tool in qpdf pdftotext pdftoppm mutool fix-qdf; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing (scripts/setup.sh installs it)"; exit 77; }
done
[ -x "$velmopdf" ] || { echo "velmopdf is not built in $build"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

printf 'A note to attach.\n' >"$work/note.txt"
"$python" - "$work/picture.ppm" <<'PY'
import sys
w, h = 96, 64
rows = bytes(v for y in range(h) for x in range(w) for v in (x * 255 // w, y * 255 // h, 128))
open(sys.argv[1], "wb").write(b"P6 %d %d 255\n" % (w, h) + rows)
PY
# The image converter reads PNG, not PPM: the same pixels through a PNG writer of Python's own.
"$python" - "$work/picture.ppm" "$work/picture.png" <<'PY'
import sys, zlib, struct
data = open(sys.argv[1], "rb").read()
header, pixels = data.split(b"\n", 1)
_, w, h, _ = header.split()
w, h = int(w), int(h)
raw = b"".join(b"\0" + pixels[y * w * 3:(y + 1) * w * 3] for y in range(h))
chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + \
      chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
PY

# write_set FOLDER LEVEL SETTING...: the set of files at LEVEL (0 for plain
# PDF) with the settings; the printer's store is FOLDER.home, and what
# velmopdf says goes to FOLDER.notes.
write_set() {
  local folder=$1 level=$2
  shift 2
  mkdir -p "$folder"
  export VELMOPDF_HOME=$folder.home
  # Fonts embedded in the plain set too, so that only what the level changes differs.
  "$velmopdf" settings set pdfaConformance="$level" noEmbedList= \
    "attachments=$work/note.txt,$work/picture.png" "$@" || { fail "settings of level $level"; return; }
  local notes=$folder.notes
  "$velmopdf" testpage --through-driver -o "$folder/testpage.pdf" 2>>"$notes" || fail "test page at level $level"
  for emf in "$emf_files"/*.emf; do
    "$velmopdf" print "$emf" -o "$folder/$(basename "$emf" .emf).pdf" --no-open 2>>"$notes" ||
      fail "$(basename "$emf") at level $level"
  done
  local pdfa=()
  [ "$level" = 0 ] || pdfa=(--pdfa "${level}b")
  "$velmopdf" image "${pdfa[@]}" "$work/picture.png" -o "$folder/image.pdf" 2>>"$notes" ||
    fail "image file at level $level"
  cp "$folder/gdi_text.pdf" "$folder/appended.pdf"
  "$velmopdf" print "$emf_files/gdi_pens.emf" -o "$folder/appended.pdf" --if-exists append --no-open \
    2>>"$notes" || fail "appending at level $level"
}

# check_set FOLDER LEVEL PLAIN_FOLDER
check_set() {
  local folder=$1 level=$2 plain=$3
  local files=("$folder"/*.pdf)
  for f in "${files[@]}"; do
    qpdf --check "$f" >/dev/null 2>&1 || fail "qpdf --check $f"
  done
  "$python" "$here/pdfa_rules.py" "$level" "${files[@]}" || fail "the rules of level $level"
  local pairs=()
  for f in "${files[@]}"; do pairs+=("$plain/$(basename "$f")" "$f"); done
  "$python" "$here/same_as_plain.py" "${pairs[@]}" || fail "the same text and pixels as plain PDF at level $level"
  local name
  case "$level" in 1) name=PDF/A-1b ;; 2) name=PDF/A-2b ;; *) name=PDF/A-3b ;; esac
  if [ "$level" != 3 ]; then
    grep -q "$name holds no attachments" "$folder.notes" || fail "level $level does not say it left the attachments out"
  elif grep -q "attachments" "$folder.notes"; then
    fail "level 3 says it left attachments out"
  fi
  if [ "$level" = 1 ]; then
    bash "$here/preflight.sh" "$folder"
    case $? in 0) ;; 77) echo "Preflight was not run (see above)" ;; *) fail "Preflight on level 1" ;; esac
  fi
}

# run_sets NAME SETTING...: plain and the three levels with the settings.
# Level 1 writes JPEG where JPEG 2000 is chosen: its plain twin does too.
run_sets() {
  local name=$1
  shift
  echo "== $name"
  write_set "$work/$name/0" 0 "$@"
  local plain1=$work/$name/0
  if [[ " $* " == *Compression=3* ]]; then
    plain1=$work/$name/0-jpeg
    write_set "$plain1" 0 "$@" colorCompression=2 grayCompression=2
  fi
  for level in 1 2 3; do
    write_set "$work/$name/$level" "$level" "$@"
    check_set "$work/$name/$level" "$level" "$([ "$level" = 1 ] && echo "$plain1" || echo "$work/$name/0")"
  done
}

if [ "$sweep" = --sweep ]; then
  run_sets device-rgb colorSpace=0
  run_sets converted-srgb colorSpace=2 "rgbProfile=Compatible with Adobe RGB (1998)"
  run_sets converted-cmyk colorSpace=3 "cmykProfile=Artifex CMYK SWOP Profile"
  run_sets compressed ultraCompression=1 colorCompression=3 grayCompression=3
else
  run_sets defaults
fi
[ "$failed" = 0 ] && echo "PDF/A files: all checks passed"
exit "$failed"
