#!/usr/bin/env bash
# Sets everything up, builds every target and runs all tests:
# host, host with sanitizers, the win32 deliverables (under Wine), and a
# bounded run of the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
status=0
for p in host host-asan win32 fuzz; do
  echo "==== $p"
  bash scripts/build.sh "$p"
  ctest --preset "$p" || status=1
done
exit $status
