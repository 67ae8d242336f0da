#!/usr/bin/env bash
# Sets everything up, builds the host command and prints the printer's test page
# to testpage.pdf (or the file given).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-testpage.pdf}"
bash scripts/setup.sh
bash scripts/build.sh host
./build/host/cli/velmopdf testpage -o "$out"
echo "wrote $out"
