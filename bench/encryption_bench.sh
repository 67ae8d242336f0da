#!/usr/bin/env bash
# The cost of protection: a document of PAGES pages of path operators (the
# engine_bench's) written through the engine encrypted with AES-256
# (revision 6) and with RC4 128-bit (revision 3), each paired with the same
# document unencrypted (farm-bench --vs: the two in turn, the ratio taken pair
# by pair). Whole processes, so AES-256's key derivation (hash algorithm 2.B,
# slow on purpose, about 3 ms) is in the figure.
#
#   bash bench/encryption_bench.sh [BUILD_DIR] [PAGES] [RUNS]
set -euo pipefail
build=${1:-build/host}
pages=${2:-200}
runs=${3:-21}
make_pages=$(realpath "$build/bench/bench_make_pages" 2>/dev/null || echo "$build/bench/bench_make_pages")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/require.sh"
require_built encryption_bench "$build" bench/bench_make_pages:bench_make_pages
require_tools encryption_bench farm-bench:farm-bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for method in aes rc4; do
  echo "== $method against unencrypted, $pages pages"
  farm-bench -n "$runs" --vs "$make_pages $work/none.pdf $pages" -- "$make_pages" "$work/$method.pdf" "$pages" --encrypt "$method" |
    grep -E '^(A|B|A/B) (cpu|wall)'
done
echo "files: unencrypted $(stat -c %s "$work/none.pdf"), AES-256 $(stat -c %s "$work/aes.pdf"), RC4 $(stat -c %s "$work/rc4.pdf") bytes"
