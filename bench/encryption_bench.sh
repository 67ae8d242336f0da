#!/usr/bin/env bash
# The cost of protection: a document of PAGES pages of path operators (the
# engine_bench's) written through the engine encrypted with AES-256
# (revision 6) and with RC4 128-bit (revision 3), each run paired with the
# same document unencrypted: the three in turn, RUNS times, each run's
# processor time (user and system of the finished process, to the
# microsecond), the medians and the median of each pair's ratio. Whole
# processes, so AES-256's key derivation (hash algorithm 2.B, slow on
# purpose, about 3 ms) is in the figure.
#
#   bash bench/encryption_bench.sh [BUILD_DIR] [PAGES] [RUNS]
# Small run for the test suite: 20 1
set -euo pipefail
build=${1:-build/host}
pages=${2:-200}
runs=${3:-21}
make_pages=$build/bench/bench_make_pages
here=$(cd "$(dirname "$0")" && pwd)
source "$here/require.sh"
require_built encryption_bench "$build" bench/bench_make_pages:bench_make_pages
require_tools encryption_bench python3:python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

PYTHONPATH="$(dirname "$0")" python3 - "$make_pages" "$work" "$pages" "$runs" <<'PY'
import os, statistics, sys
from processor_time import processor_time
make_pages, work, pages, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
commands = {
    "unencrypted": [make_pages, f"{work}/none.pdf", pages],
    "AES-256": [make_pages, f"{work}/aes.pdf", pages, "--encrypt", "aes"],
    "RC4 128-bit": [make_pages, f"{work}/rc4.pdf", pages, "--encrypt", "rc4"],
}
def cpu(command):
    return processor_time(command, f"encryption_bench: {' '.join(command)} failed")
times = {name: [] for name in commands}
for _ in range(runs):
    for name, command in commands.items():
        times[name].append(cpu(command))
base = times["unencrypted"]
print(f"pages {pages}, {runs} runs of each in turn; processor time, median (min to max)")
for name, t in times.items():
    line = f"{name:12} {statistics.median(t) * 1000:7.2f} ms ({min(t) * 1000:.2f} to {max(t) * 1000:.2f})"
    if name != "unencrypted":
        ratios = [a / b for a, b in zip(t, base) if b > 0]
        line += f", x{statistics.median(ratios):.2f} of unencrypted (median of the pairs)"
    print(line + f", file {os.path.getsize(commands[name][1])} bytes")
PY
