#!/usr/bin/env bash
# What small crafted pictures can make velmopdf print spend: for each class
# that bench_make_hostile writes, the processor seconds, the peak memory, the
# size of the picture and of the PDF, and the records left out at a limit. Then
# a job killed while its images wait (kill -9 after KILL_AFTER seconds) and the
# image spools it leaves behind, and what a folder of 100,000 spools of an
# ended process costs the next two small jobs.
#   hostile_bench.sh [BUILD_DIR] [TIMEOUT_SECONDS] [KILL_AFTER] [DIVISOR]
# Small run for the test suite: 60 0.1 500
# A class that does not finish within the timeout shows "timeout". DIVISOR
# divides every count of the crafted pictures and of the spools left behind;
# a divided run prints at 150 dpi rather than the printer's 600.
set -euo pipefail
build=${1:-build/host}
timeout_s=${2:-300}
kill_after=${3:-5}
divisor=${4:-1}
source "$(dirname "$0")/require.sh"
require_built hostile_bench "$build" cli/velmopdf:velmopdf bench/bench_make_hostile:bench_make_hostile
require_tools hostile_bench /usr/bin/time:time python3:python3 timeout:coreutils
velmopdf=$(realpath "$build/cli/velmopdf")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VELMOPDF_HOME=$work/home TMPDIR=$work/tmp
mkdir -p "$work/emf/classes" "$TMPDIR"
"$build/bench/bench_make_hostile" "$work/emf" "$divisor"
[ "$divisor" -gt 1 ] && "$velmopdf" settings set dmPrintQuality=150 >/dev/null

printf '%-24s %9s %9s %9s %9s  %s\n' class seconds peak-MiB emf-KiB pdf-KiB "left out at a limit"
for emf in "$work"/emf/classes/*.emf; do
  name=$(basename "$emf" .emf)
  rm -f "$work/out.pdf"
  status=0
  /usr/bin/time -f "%U %S %M" -o "$work/time" timeout "$timeout_s" \
    "$velmopdf" print "$emf" -o "$work/out.pdf" --no-open --verbose >"$work/log" 2>&1 || status=$?
  read -r user system kb < <(tail -n 1 "$work/time")
  seconds=$(python3 -c "print(f'{$user + $system:.2f}')")
  limits=$(grep -i "limit" "$work/log" | tr -s ' ' | paste -sd';' - || true)
  pdf=$([ -f "$work/out.pdf" ] && echo $(($(stat -c %s "$work/out.pdf") / 1024)) || echo -)
  [ "$status" = 124 ] && seconds="timeout"
  printf '%-24s %9s %9s %9s %9s  %s\n' "$name" "$seconds" $((kb / 1024)) $(($(stat -c %s "$emf") / 1024)) "$pdf" "${limits:--}"
  find "$TMPDIR" -mindepth 1 -delete
done

# A killed job: the spools it leaves, and what they cost the next job.
"$velmopdf" print "$work/emf/classes/images-100k.emf" -o "$work/killed.pdf" --no-open >/dev/null 2>&1 &
pid=$!
sleep "$kill_after"
kill -9 "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
left=$(find "$TMPDIR" -maxdepth 1 -name 'velmopdf-img*' | wc -l)
echo "killed after ${kill_after} s: ${left} spool files left"
# A folder left full: 100,000 spools of a process that has ended, then two jobs.
spools=$((100000 / divisor))
python3 - "$TMPDIR" "$spools" <<'PY'
import os, sys
for k in range(int(sys.argv[2])):
    open(os.path.join(sys.argv[1], 'velmopdf-img2147483600-%016x.tmp' % k), 'w').close()
PY
for job in first second; do
  start=$(date +%s%N)
  "$velmopdf" print "$work/emf/plain.emf" -o "$work/next.pdf" --no-open --if-exists overwrite >/dev/null 2>&1 || true
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  echo "$spools spools of an ended process: the $job job took ${ms} ms and left $(find "$TMPDIR" -maxdepth 1 -name 'velmopdf-img*' | wc -l)"
done
