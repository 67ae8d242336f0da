#!/usr/bin/env bash
# Installs what printing needs, builds the velmopdf command alone and prints
# the printer's test page to testpage.pdf (or the file given). Everything else
# (the Windows toolchains, Wine, the tests) comes with scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-testpage.pdf}"
bash scripts/setup.sh --print
cmake --preset host >/dev/null
cmake --build --preset host --target velmopdf
./build/host/cli/velmopdf testpage -o "$out"
echo "wrote $out"
