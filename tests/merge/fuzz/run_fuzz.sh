#!/usr/bin/env bash
# Runs the reader's fuzz target for a bounded time on a fresh seed corpus:
# our own small documents plus qpdf's linearized and object-stream forms.
set -euo pipefail
fuzzer=$1 seeds=$2 seconds=$3 work=$4
rm -rf "$work" && mkdir -p "$work/seeds" "$work/corpus"
"$seeds" "$work/seeds"
if command -v qpdf >/dev/null; then
  qpdf --linearize "$work/seeds/classic.pdf" "$work/seeds/linearized.pdf" || true
  qpdf --object-streams=generate "$work/seeds/update.pdf" "$work/seeds/generated.pdf" || true
fi
cd "$work"
"$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 corpus seeds
