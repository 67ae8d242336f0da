#!/usr/bin/env bash
# Writes the same documents with two builds and compares the PDFs byte for
# byte, their file identifiers and dates fixed (pdf_fixed.py): the test page
# in every colour mode, directly and through the driver (with object streams,
# and encrypted), every EMF under tests/emf/files, the benchmark pages, image
# files converted and merges. Encrypted files are compared decrypted (qpdf),
# since their keys follow the identifier, which follows the clock. Lists each
# document as "same" or "DIFFERS"; exits 1 when any differs.
#   compare_prints.sh VELMOPDF_BEFORE VELMOPDF_AFTER
# The benchmark generators are taken from each build's bench/ folder beside
# its cli/ folder; documents whose programs are missing are listed "skipped".
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: compare_prints.sh VELMOPDF_BEFORE VELMOPDF_AFTER" >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VELMOPDF_HOME=$work/home
before=$1
after=$2
bench_of() { echo "$(cd "$(dirname "$1")/.." && pwd)/bench"; }
status=0

# fix OUT: the comparable form of OUT, or nothing when it was not written.
fix() {
  [ -f "$1" ] || return 0
  if [ -n "${password:-}" ]; then
    qpdf --password="$password" --decrypt --static-id --object-streams=disable "$1" "$1.plain" 2>/dev/null || true
    [ -f "$1.plain" ] && python3 "$root/scripts/pdf_fixed.py" "$1.plain" "$1.fixed"
  else
    python3 "$root/scripts/pdf_fixed.py" "$1" "$1.fixed"
  fi
}

# compare NAME COMMAND...: runs COMMAND with @BIN@ (the build's velmopdf),
# @BENCH@ (its bench folder) and @OUT@ (the PDF) filled in, for each build.
compare() {
  local name=$1
  shift
  local side bin out arg
  for side in before after; do
    [ $side = before ] && bin=$before || bin=$after
    out="$work/$side.$name.pdf"
    local args=()
    for arg in "$@"; do
      arg=${arg//@BIN@/$bin}
      arg=${arg//@BENCH@/$(bench_of "$bin")}
      args+=("${arg//@OUT@/$out}")
    done
    if ! command -v "${args[0]}" >/dev/null; then
      echo "skipped  $name (no ${args[0]})"
      return
    fi
    "${args[@]}" >/dev/null 2>&1 || true
    fix "$out"
  done
  if [ -f "$work/before.$name.pdf.fixed" ] && [ -f "$work/after.$name.pdf.fixed" ] &&
     cmp -s "$work/before.$name.pdf.fixed" "$work/after.$name.pdf.fixed"; then
    echo "same     $name"
  else
    echo "DIFFERS  $name"
    status=1
  fi
}

settings() { "$after" settings reset >/dev/null; [ $# -eq 0 ] || "$after" settings set "$@" >/dev/null; }

# The test page, drawn by the engine and through the driver.
settings
for mode in 0 1 2 3; do compare "testpage-colour$mode" @BIN@ testpage --colour $mode -o @OUT@; done
for mode in 0 1 2 3; do
  settings colorSpace=$mode
  compare "testpage-driver-colour$mode" @BIN@ testpage --through-driver -o @OUT@
done
settings ultraCompression=1
compare testpage-driver-objectstreams @BIN@ testpage --through-driver -o @OUT@
settings useUserPassword=1 userPassword=user useOwnerPassword=1 ownerPassword=owner printPermission=2 allowCopy=1
password=user
compare testpage-driver-encrypted @BIN@ testpage --through-driver -o @OUT@
compare emf-encrypted @BIN@ print "$root/tests/emf/files/$(ls "$root/tests/emf/files" | grep '\.emf$' | head -1)" -o @OUT@
settings useUserPassword=1 userPassword=user ultraCompression=1
compare testpage-driver-encrypted-objectstreams @BIN@ testpage --through-driver -o @OUT@
password=

# Every EMF of the tests, with the stored defaults.
settings
for emf in "$root"/tests/emf/files/*.emf; do compare "$(basename "$emf" .emf)" @BIN@ print "$emf" -o @OUT@; done

# The benchmark pages: EMF pages printed as one job, and the engine's own.
mkdir -p "$work/shapes" "$work/text"
if [ -x "$(bench_of "$after")/bench_make_shapes" ] && [ -x "$(bench_of "$after")/bench_make_text_pages" ]; then
  "$(bench_of "$after")/bench_make_shapes" 3 "$work/shapes" >/dev/null
  "$(bench_of "$after")/bench_make_text_pages" 3 "$work/text" >/dev/null
  compare bench-shapes @BIN@ print "$work"/shapes/page-{1,2,3}.emf -o @OUT@ --paper A4
  compare bench-text @BIN@ print "$work"/text/page-{1,2,3}.emf -o @OUT@ --paper A4
fi
compare bench-engine-pages @BENCH@/bench_make_pages @OUT@ 5
compare bench-engine-pages-objectstreams @BENCH@/bench_make_pages @OUT@ 5 --object-streams
for filter in flate jpeg jpx; do compare "bench-image-$filter" @BENCH@/bench_image engine $filter 320 240 @OUT@ 2; done

# Image files of each kind, alone and together.
mkdir -p "$work/img"
/usr/bin/python3 - "$work/img" <<'PY'
import sys
from PIL import Image
d = sys.argv[1]
photo = Image.new("RGB", (240, 160))
photo.putdata([((x * 7) % 256, (y * 5) % 256, (x * y) % 256) for y in range(160) for x in range(240)])
photo.save(f"{d}/photo.jpg", quality=90, dpi=(150, 150))
photo.save(f"{d}/photo.png")
photo.save(f"{d}/photo.tif")
photo.resize((40, 30)).save(f"{d}/small.bmp")
photo.convert("L").save(f"{d}/grey.png")
photo.convert("1").save(f"{d}/mono.png")
photo.convert("P").save(f"{d}/palette.gif")
PY
for img in photo.jpg photo.png photo.tif small.bmp grey.png mono.png palette.gif; do
  compare "image-${img/./-}" @BIN@ image "$work/img/$img" -o @OUT@
done
compare image-all @BIN@ image "$work"/img/{photo.jpg,grey.png,mono.png,small.bmp} -o @OUT@

# Merges: the same two files, made once, appended and inserted by each build.
settings
"$before" testpage -o "$work/merge-new.pdf" >/dev/null
settings ultraCompression=1
"$before" testpage --through-driver -o "$work/merge-existing.pdf" >/dev/null
settings
for how in append insert; do
  for side in before after; do cp "$work/merge-existing.pdf" "$work/$side.merge-$how.pdf"; done
  flag=; [ $how = insert ] && flag=--insert
  compare "merge-$how" sh -c "\"\$1\" merge $flag \"\$2\" \"\$3\"" sh @BIN@ "$work/merge-new.pdf" @OUT@
done
exit $status
