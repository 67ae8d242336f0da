#!/usr/bin/env bash
# A rerun of the checks that try the file handling as a hostile user would:
# damaged inputs, concurrent merges and settings changes, kills during merges.
# Prints the count of each outcome; exits 1 when any outcome is a fault
# (a crash or hang, a damaged or lost destination, a lost update, a leftover).
#
#   bash bench/file_safety.sh [BUILD_DIR] [DAMAGED] [ROUNDS] [KILLS]
# Small run for the test suite: 20 2 2
set -euo pipefail
build=${1:-build/host}
damaged_count=${2:-300}
rounds=${3:-20}
kills=${4:-40}
source "$(dirname "$0")/require.sh"
require_built file_safety "$build" cli/velmopdf:velmopdf bench/bench_make_pages:bench_make_pages
require_tools file_safety qpdf:qpdf ps2pdf:ghostscript timeout:coreutils
velmopdf=$(realpath "$build/cli/velmopdf")
make_pages=$(realpath "$build/bench/bench_make_pages")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
faults=0

# Inputs from three producers: Ghostscript, qpdf (object streams), our engine.
printf '%%!PS\n/Helvetica findfont 20 scalefont setfont\n1 1 5 { 72 700 moveto (Page) show showpage } for\n' > "$work/a.ps"
ps2pdf "$work/a.ps" "$work/gs.pdf"
qpdf --object-streams=generate "$work/gs.pdf" "$work/objstm.pdf"
"$make_pages" "$work/engine.pdf" 5
bases=(gs objstm engine)

# Damaged inputs: truncated, a byte changed, a range removed; each used as the
# existing file and as the new document.
merged=0 carried=0 refused=0 crashed=0 harmed=0
for k in $(seq "$damaged_count"); do
  base=${bases[$((k % 3))]}
  src="$work/$base.pdf"
  size=$(stat -c %s "$src")
  at=$(( (RANDOM * 32768 + RANDOM) % size ))
  case $((k % 3)) in
    0) head -c "$at" "$src" > "$work/bad.pdf" ;;
    1) { head -c "$at" "$src"; printf "\\$(printf %03o $((RANDOM % 256)))"; tail -c +$((at + 2)) "$src"; } > "$work/bad.pdf" ;;
    2) { head -c "$at" "$src"; tail -c +$((at + 1 + RANDOM % 200)) "$src"; } > "$work/bad.pdf" ;;
  esac
  for role in existing new; do
    if [ $role = existing ]; then cp "$work/bad.pdf" "$work/target.pdf"; added="$work/engine.pdf"
    else cp "$work/gs.pdf" "$work/target.pdf"; added="$work/bad.pdf"; fi
    cp "$work/target.pdf" "$work/before.pdf"
    set +e
    timeout 20 "$velmopdf" merge "$added" "$work/target.pdf" >/dev/null 2>&1
    rc=$?
    set -e
    left=$(find "$work" -maxdepth 1 -name 'target.pdf.~velmo*' | wc -l)
    if [ $rc -eq 0 ]; then
      if qpdf --check "$work/target.pdf" >/dev/null 2>&1 || [ $? -eq 3 ]; then merged=$((merged + 1))
      elif ! qpdf --check "$work/bad.pdf" >/dev/null 2>&1; then
        # The merge copies objects as they are: the input's own damage stays.
        carried=$((carried + 1))
      else
        harmed=$((harmed + 1)); echo "damaged input $k ($role): merged file fails qpdf --check, the input passes" >&2
        cp "$work/bad.pdf" "/tmp/file_safety_input_${k}_$role.pdf"
      fi
    elif [ $rc -eq 1 ] && cmp -s "$work/target.pdf" "$work/before.pdf" && [ "$left" -eq 0 ]; then
      refused=$((refused + 1))
    elif [ $rc -eq 1 ]; then
      harmed=$((harmed + 1)); echo "damaged input $k ($role): refused, but the destination changed or files were left" >&2
    else
      crashed=$((crashed + 1)); echo "damaged input $k ($role): exit $rc" >&2
    fi
  done
done
echo "damaged inputs: $((2 * damaged_count)) merges: merged $merged, merged with the input's own damage (qpdf --check fails on the input too) $carried, refused cleanly $refused, crashed or hung $crashed, destination harmed $harmed"
faults=$((faults + crashed + harmed))

# Two merges into one file at once: none may lose the other's pages.
cp "$work/gs.pdf" "$work/shared.pdf"
pages=$(qpdf --show-npages "$work/shared.pdf")
lost=0 both_ok=0
for r in $(seq "$rounds"); do
  "$velmopdf" merge "$work/engine.pdf" "$work/shared.pdf" & a=$!
  "$velmopdf" merge --insert "$work/gs.pdf" "$work/shared.pdf" & b=$!
  if wait $a && wait $b; then both_ok=$((both_ok + 1)); fi
  pages=$((pages + 10))
  [ "$(qpdf --show-npages "$work/shared.pdf")" = "$pages" ] || { lost=$((lost + 1)); pages=$(qpdf --show-npages "$work/shared.pdf"); }
done
echo "concurrent merges: $rounds rounds of two: both succeeded $both_ok, pages lost $lost"
faults=$((faults + lost + rounds - both_ok))

# Two 'settings set' at once: both changes must be kept.
export VELMOPDF_HOME="$work/store"
"$velmopdf" settings reset
kept=0
for r in $(seq "$rounds"); do
  "$velmopdf" settings set colorQuality=$((r + 10)) & a=$!
  "$velmopdf" settings set grayQuality=$((r + 50)) & b=$!
  wait $a; wait $b
  shown=$("$velmopdf" settings show)
  grep -q "^colorQuality = $((r + 10))\$" <<<"$shown" && grep -q "^grayQuality = $((r + 50))\$" <<<"$shown" && kept=$((kept + 1))
done
echo "concurrent settings changes: $rounds rounds of two: both kept $kept, an update lost $((rounds - kept))"
faults=$((faults + rounds - kept))

bash "$(dirname "$0")/kill_merge.sh" "$build" "$kills" || faults=$((faults + 1))
[ "$faults" -eq 0 ]
