#!/usr/bin/env bash
# kill -9 at random moments of a large merge: the destination must always be
# the old file or the complete merged one, and the next merge of the same
# file must leave no temporary file behind.
#
#   bash bench/kill_merge.sh [BUILD_DIR] [KILLS] [PAGES]
# Small run for the test suite: 3 200
#
# EXISTING has PAGES pages and NEW a tenth of that, both written by our engine.
# One merge is timed first; each kill falls at a random moment of 0 to 120 % of
# that time. Prints the count of each outcome; exits 1 on any damaged
# destination or temporary file left after the next run.
set -euo pipefail
build=${1:-build/host}
kills=${2:-40}
pages=${3:-8000}
source "$(dirname "$0")/require.sh"
require_built kill_merge "$build" cli/velmopdf:velmopdf bench/bench_make_pages:bench_make_pages
require_tools kill_merge qpdf:qpdf
velmopdf=$(realpath "$build/cli/velmopdf")
make_pages=$(realpath "$build/bench/bench_make_pages")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$make_pages" "$work/existing.pdf" "$pages"
"$make_pages" "$work/new.pdf" $((pages / 10))
old_pages=$(qpdf --show-npages "$work/existing.pdf")
new_pages=$(qpdf --show-npages "$work/new.pdf")
cp "$work/existing.pdf" "$work/target.pdf"
start=$(date +%s%N)
"$velmopdf" merge "$work/new.pdf" "$work/target.pdf"
merge_ns=$(( $(date +%s%N) - start ))

old=0 merged=0 damaged=0 left_after_kill=0 left_after_next=0
temporaries() { find "$work" -maxdepth 1 -name 'target.pdf.~velmo*' | wc -l; }
for k in $(seq "$kills"); do
  cp "$work/existing.pdf" "$work/target.pdf"
  delay=$(awk -v seed="$k$RANDOM" -v ns="$merge_ns" 'BEGIN { srand(seed); printf "%.3f", rand() * 1.2 * ns / 1e9 }')
  "$velmopdf" merge "$work/new.pdf" "$work/target.pdf" 2>/dev/null &
  pid=$!
  sleep "$delay"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if cmp -s "$work/target.pdf" "$work/existing.pdf"; then
    old=$((old + 1))
    expected=$((old_pages + new_pages))
  elif qpdf --check "$work/target.pdf" >/dev/null 2>&1 &&
       [ "$(qpdf --show-npages "$work/target.pdf")" = $((old_pages + new_pages)) ]; then
    merged=$((merged + 1))
    expected=$((old_pages + 2 * new_pages))
  else
    damaged=$((damaged + 1))
    echo "kill $k after ${delay}s: the destination is damaged" >&2
    continue
  fi
  [ "$(temporaries)" -eq 0 ] || left_after_kill=$((left_after_kill + 1))
  # The next run removes what the killed one left, and merges.
  "$velmopdf" merge "$work/new.pdf" "$work/target.pdf"
  [ "$(qpdf --show-npages "$work/target.pdf")" = "$expected" ] || { damaged=$((damaged + 1)); echo "kill $k: next merge lost pages" >&2; }
  if [ "$(temporaries)" -ne 0 ]; then
    left_after_next=$((left_after_next + 1))
    echo "kill $k: left after the next run:" $(find "$work" -maxdepth 1 -name 'target.pdf.~velmo*') >&2
  fi
done

printf "merge of %d pages into %d: %.2f s\n" "$new_pages" "$old_pages" "$(awk -v ns="$merge_ns" 'BEGIN { print ns / 1e9 }')"
printf "%d kills: old file kept %d, complete merged file %d, damaged %d\n" "$kills" "$old" "$merged" "$damaged"
printf "temporary files: left by the kill %d, left after the next run %d\n" "$left_after_kill" "$left_after_next"
[ "$damaged" -eq 0 ] && [ "$left_after_next" -eq 0 ]
