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
  # Protected forms that open without a password, of each revision.
  s="$work/seeds"
  qpdf --allow-weak-crypto --encrypt '' owner 40 -- "$s/form.pdf" "$s/rc4-40.pdf" || true
  qpdf --allow-weak-crypto --encrypt '' owner 128 --use-aes=n -- "$s/form.pdf" "$s/rc4-128.pdf" || true
  qpdf --encrypt '' owner 128 --use-aes=y --cleartext-metadata -- "$s/form.pdf" "$s/aes-128.pdf" || true
  qpdf --allow-weak-crypto --encrypt '' owner 256 --force-R5 -- "$s/form.pdf" "$s/aes-256-r5.pdf" || true
  qpdf --encrypt '' owner 256 -- --object-streams=generate "$s/form.pdf" "$s/aes-256.pdf" || true
fi
cd "$work"
"$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 corpus seeds
