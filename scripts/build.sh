#!/usr/bin/env bash
# Configures and builds the given presets (default: host).
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(host)
for p in "${presets[@]}"; do
  # the Windows targets link the image codecs cross-built once into a cache
  case "$p" in win*) bash scripts/mingw_deps.sh ;; esac
  cmake --preset "$p" >/dev/null
  cmake --build --preset "$p"
done
